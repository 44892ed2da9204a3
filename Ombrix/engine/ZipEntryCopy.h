#pragma once

#include "ZipEntryLayout.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace ArchiveEngine {

// A source entry that a copy keeps: its index in the layout, and its new name when it is renamed.
struct KeptZipEntry {
    size_t index = 0;
    std::optional<std::string> newName;
};

// Called after every chunk copied from the source, with the chunk's byte count and the source offset
// the copy has reached.
using CopiedBytes = std::function<void(uint64_t bytes, uint64_t reached)>;

// Writes the ZIP `output` from the ZIP `source`, whose layout is `layout`, without decoding anything:
// the source's prefix, then the `kept` entries in their order, each from its local header to the end of
// its data descriptor byte for byte (a renamed one with a local header that differs in its name only,
// the UTF-8 flag set where the new name needs it and a stale Unicode path field dropped), then every
// entry of the ZIP `added` (one of ours, when given) as it lies there, and one central directory of
// their records, each carried as it was but for its offset (a ZIP64 field added where an offset passes
// 4 GiB) and, when renamed, its name, followed by the end records (ZIP64 ones where needed) and the
// source's archive comment. Copies through `buffer`, checking `stop` before every chunk.
// Throws ArchiveError::cancelled, std::filesystem::filesystem_error when a file cannot be read or
// written, and std::runtime_error when `added` holds no readable central directory.
void writeCopiedZip(const std::filesystem::path& source, const ZipLayout& layout,
                    const std::vector<KeptZipEntry>& kept, const std::optional<std::filesystem::path>& added,
                    const std::filesystem::path& output, std::span<char> buffer, const CopiedBytes& onBytes,
                    std::stop_token stop);

} // namespace ArchiveEngine
