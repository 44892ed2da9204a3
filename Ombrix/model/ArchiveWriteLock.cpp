/*
 * Keeps one set of the paths now being written: acquiring inserts a path, and destroying the lock
 * that owns it erases it.
 */
#include "ArchiveWriteLock.h"

#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace {
std::set<fs::path>& lockedPaths() {
    static std::set<fs::path> paths; // main thread only
    return paths;
}
} // namespace

std::optional<ArchiveWriteLock> ArchiveWriteLock::acquire(const fs::path& realPath) {
    if (!lockedPaths().insert(realPath).second)
        return std::nullopt;
    return ArchiveWriteLock(realPath);
}

// A moved-from optional still counts as filled, so exchange empties it; otherwise the temporary in
// acquire would erase on destruction.
ArchiveWriteLock::ArchiveWriteLock(ArchiveWriteLock&& other) noexcept
    : path_(std::exchange(other.path_, {})) {}

ArchiveWriteLock::~ArchiveWriteLock() {
    if (path_)
        lockedPaths().erase(*path_);
}

fs::path realArchivePath(const fs::path& url) {
    std::error_code error;
    fs::path real = fs::canonical(url, error);
    return error ? url : real;
}
