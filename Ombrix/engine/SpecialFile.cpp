/*
 * Tells special files by their mode bits and words their refusal.
 */
#include "SpecialFile.h"

#include "Utf8.h"

#include <sys/stat.h>

namespace ArchiveEngine {

bool isSpecialFile(const std::filesystem::path& url) {
    struct stat st {};
    // Any failure of stat, even a denied folder, gives false.
    return ::stat(url.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

std::string notRegularFileText(const std::filesystem::path& url) {
    return "“" + displayName(url.filename().native()) + "” is not a regular file.";
}

} // namespace ArchiveEngine
