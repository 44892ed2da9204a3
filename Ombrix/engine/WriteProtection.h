#pragma once

#include <filesystem>
#include <string>

namespace ArchiveEngine {

// Files their user may not write. A folder that lets its user rename files also lets a rename replace
// a file the user may not write, so a write that replaces a file asks this first.

// Whether the file at `url` (a link followed) is protected against writing: it has no write
// permission bit at all (protected for everyone, a superuser included, whom access() always lets
// write), or the system refuses this process write access to it (a read-only mount included). False
// when the file cannot be examined (missing, say): a write then meets that error itself. Never throws.
bool isWriteProtected(const std::filesystem::path& url);

// The text that refuses to change such a file: "Read-only file: you don’t have permission to change
// “a.zip”."
std::string readOnlyFileText(const std::filesystem::path& url);

} // namespace ArchiveEngine
