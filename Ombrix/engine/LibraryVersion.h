#pragma once

#include <string>

namespace ArchiveEngine {

// libarchive's version as the application shows it: the first two words of archive_version_details
// ("libarchive 3.7.4 zlib/1.2.12 liblzma/5.4.3" gives "libarchive 3.7.4"), read once per process after
// localeOnce. Thread-safe.
std::string libraryVersionLine();

// The same rule on a given details text: split at spaces (empty pieces dropped), keep at most the first
// two pieces, joined by one space; "libarchive" when `details` is null.
std::string versionLine(const char* details);

} // namespace ArchiveEngine
