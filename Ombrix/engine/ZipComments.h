#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ArchiveEngine {

// Where a source entry goes in an edited archive: its new path, or nothing when the edit leaves it out.
// Takes the entry's normalised path and whether it is a folder.
using KeptPath = std::function<std::optional<std::string>(const std::string& path, bool isFolder)>;

// Carries the comments of the ZIP `source` into `output`, a ZIP just written from it by libarchive,
// whose writer writes none: the archive's comment, and each entry's comment onto the output entry of
// the path `keptPath` gives it (matched by normalised name; an entry left out takes its comment with
// it). Rewrites only the output's central directory and end records (ZIP64 ones included), streaming
// the directory, and leaves the output as it is when the source holds no comment or has no readable
// central directory, or when the comments would not fit a directory without ZIP64 records. Memory
// follows the comments, never the number of entries. Throws std::filesystem::filesystem_error when
// the output cannot be read or written; the output is then unusable.
void carryZipComments(const std::filesystem::path& source, const std::filesystem::path& output,
                      const KeptPath& keptPath);

} // namespace ArchiveEngine
