#pragma once

#include "FileHandle.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace ArchiveEngine {

// The parts of a multi-part set (or a single file) read as one file: reads and seeks cross part
// boundaries, so offsets are those of the whole set. Only the part being read is open. Every failure
// throws the platform's file error (std::filesystem::filesystem_error) naming the part.
class PartFile {
public:
    // Measures every part; throws when one cannot be measured.
    explicit PartFile(std::vector<std::filesystem::path> parts);

    int64_t size() const { return starts_.back(); }
    // Moves to `offset` bytes from the start of the set (>= 0).
    void seek(int64_t offset) { position_ = offset; }
    // Reads until `buffer` is full or the set ends; returns the number of bytes read (0 at the end).
    size_t read(std::span<char> buffer);

private:
    std::vector<std::filesystem::path> parts_;
    std::vector<int64_t> starts_; // offset of each part in the set; one more entry: the total
    size_t current_ = 0;          // the part open in `file_`, when it is open
    FileHandle file_;
    int64_t position_ = 0;
};

} // namespace ArchiveEngine
