#include "LibraryVersion.h"

#include "EngineSetup.h"

#include <archive.h>

#include <sstream>

namespace ArchiveEngine {

std::string libraryVersionLine() {
    // Read once: each call of archive_version_details drops the text it built the time before.
    static const std::string line = [] {
        localeOnce();
        return versionLine(archive_version_details());
    }();
    return line;
}

std::string versionLine(const char* details) {
    if (details == nullptr)
        return "libarchive";
    std::istringstream words{std::string(details)};
    std::string line;
    std::string word;
    for (int kept = 0; kept < 2 && words >> word; ++kept)
        line += (kept == 0 ? "" : " ") + word;
    return line;
}

} // namespace ArchiveEngine
