#pragma once

#include "PartFile.h"

#include <archive.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace ArchiveEngine {

// The parts of a multi-part set read as one continuous, seekable byte stream through libarchive's
// client callbacks. libarchive 3.6's own multi-file reader (archive_read_open_filenames) frees a
// compression filter's private state as if it were a file when a part ends while the filters are being
// chosen (any compressed set whose first part is shorter than the 64 KiB block), so the engine feeds
// the parts itself and libarchive sees a single file.
class PartStream {
public:
    explicit PartStream(std::vector<std::filesystem::path> parts, size_t blockSize);
    PartStream(const PartStream&) = delete;
    PartStream& operator=(const PartStream&) = delete;

    // Registers the callbacks on `a` and opens it (archive_read_open1); returns libarchive's result.
    // The stream must outlive `a`.
    int open(archive* a);

private:
    static int onOpen(archive* a, void* self);
    static la_ssize_t onRead(archive* a, void* self, const void** buffer);
    static la_int64_t onSkip(archive* a, void* self, la_int64_t request);
    static la_int64_t onSeek(archive* a, void* self, la_int64_t offset, int whence);
    static int onClose(archive* a, void* self);

    std::vector<std::filesystem::path> parts_;
    std::optional<PartFile> file_; // from the open callback on
    std::vector<char> block_;
    int64_t position_ = 0;
};

} // namespace ArchiveEngine
