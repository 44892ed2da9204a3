/*
 * Tells whether a file refuses writing, from its mode bits first and then from access(), and
 * builds the message for that case.
 */
#include "WriteProtection.h"

#include "Utf8.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace ArchiveEngine {

bool isWriteProtected(const std::filesystem::path& url) {
    struct stat st {};
    if (::stat(url.c_str(), &st) != 0)
        return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    // errno counts only after access() has failed; other errors, such as ENOENT, give false.
    return ::access(url.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS);
}

std::string readOnlyFileText(const std::filesystem::path& url) {
    return "Read-only file: you don’t have permission to change “" + displayName(url.filename().native()) +
           "”.";
}

} // namespace ArchiveEngine
