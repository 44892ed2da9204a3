#include "DestinationFolder.h"

#include "PathRules.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ArchiveEngine {

std::optional<struct stat> statNoFollow(int dirFd, const char* name) {
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return st;
}

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Kernels before 5.6 (and some sandboxes) lack openat2; remember that and walk instead.
std::atomic<bool> openat2Missing{false};

} // namespace

DestinationFolder::DestinationFolder(const fs::path& root) : root_(root) {
    fs::create_directories(root_);
    rootFd_ = FileHandle(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), root_);
    if (!rootFd_.isOpen())
        throwFileError("Cannot open folder", root_, errno);
}

std::optional<int> DestinationFolder::folder(std::string_view relative) {
    if (relative.empty())
        return rootFd_.fd();
    if (cachedFd_.isOpen() && relative == cachedPath_)
        return cachedFd_.fd();
    // Below the cached folder: continue from it; anywhere else: start again at the root.
    const bool below = cachedFd_.isOpen() && relative != cachedPath_ && isAtOrBelow(relative, cachedPath_);
    const int start = below ? cachedFd_.fd() : rootFd_.fd();
    const std::string_view rest = below ? relative.substr(cachedPath_.size() + 1) : relative;

    FileHandle found = openBeneath(start, rest);
    if (!found.isOpen())
        found = walk(start, rest, true);
    if (!found.isOpen())
        return std::nullopt;
    cachedFd_ = std::move(found);
    cachedPath_.assign(relative);
    return cachedFd_.fd();
}

FileHandle DestinationFolder::existingFolder(std::string_view relative) const {
    if (relative.empty())
        return FileHandle(::fcntl(rootFd_.fd(), F_DUPFD_CLOEXEC, 0), root_);
    FileHandle found = openBeneath(rootFd_.fd(), relative);
    return found.isOpen() ? std::move(found) : walk(rootFd_.fd(), relative, false);
}

// One openat2 call for the whole path, refusing every link and every step out of `start`. Any failure
// (a missing folder, a link, no openat2) leaves the decision to the component walk.
FileHandle DestinationFolder::openBeneath(int start, std::string_view relative) const {
    if (openat2Missing.load(std::memory_order_relaxed))
        return {};
    const std::string path(relative);
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, start, path.c_str(), &how, sizeof how);
    if (fd < 0 && (errno == ENOSYS || errno == EPERM))
        openat2Missing.store(true, std::memory_order_relaxed);
    return FileHandle(fd < 0 ? -1 : static_cast<int>(fd), root_ / relative);
}

// Opens each component with O_NOFOLLOW | O_DIRECTORY relative to the one before, creating missing
// folders when `create` is set. Returns nothing when a component is a link (or, without `create`, is
// missing or no folder); throws when a folder cannot be made or a file stands in the way.
FileHandle DestinationFolder::walk(int start, std::string_view relative, bool create) const {
    FileHandle current;
    int at = start;
    std::string name;
    size_t begin = 0;
    while (begin <= relative.size()) {
        const size_t end = std::min(relative.find('/', begin), relative.size());
        name.assign(relative.substr(begin, end - begin));
        begin = end + 1;
        int fd = ::openat(at, name.c_str(), folderFlags);
        if (fd < 0 && errno == ENOENT && create) {
            if (::mkdirat(at, name.c_str(), 0777) != 0 && errno != EEXIST)
                throwFileError("Cannot create folder", root_ / relative.substr(0, end), errno);
            fd = ::openat(at, name.c_str(), folderFlags);
        }
        if (fd < 0) {
            const int error = errno;
            const auto st = statNoFollow(at, name.c_str());
            if (!create || (st && S_ISLNK(st->st_mode)))
                return {};
            throwFileError("Cannot create folder", root_ / relative.substr(0, end),
                           st && !S_ISDIR(st->st_mode) ? ENOTDIR : error);
        }
        current = FileHandle(fd, root_ / relative.substr(0, end));
        at = fd;
    }
    return current;
}

} // namespace ArchiveEngine
