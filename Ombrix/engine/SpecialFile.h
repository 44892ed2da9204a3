#pragma once

#include <filesystem>
#include <string>

namespace ArchiveEngine {

// Pipes, sockets and devices. Opening a pipe that nobody writes to blocks for good, and a device may
// never come to an end, so such a file is refused by its kind, which stat tells without opening it.

// Whether `url`, a link followed, exists and is neither a regular file nor a folder. Never throws.
bool isSpecialFile(const std::filesystem::path& url);

// The text that refuses such a file: "“fifo.zip” is not a regular file."
std::string notRegularFileText(const std::filesystem::path& url);

} // namespace ArchiveEngine
