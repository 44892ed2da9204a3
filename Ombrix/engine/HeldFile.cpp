#include "HeldFile.h"

#include "FileHandle.h"
#include "TempOutput.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ArchiveEngine {
namespace {

// A file taken away between its creation and its lock, again and again, is not made once more.
constexpr int creationAttempts = 8;

// Takes the lock, waiting for a process that holds it for a moment; false where there are no locks.
bool lockWaiting(int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `name` in `folderFd` still is the file open as `fd`.
bool stillNamed(int fd, int folderFd, const char* name) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(opened, named);
}

} // namespace

int createHeld(int folderFd, const char* name, mode_t mode) {
    for (int attempt = 0; attempt < creationAttempts; ++attempt) {
        const int fd = ::openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0)
            return -1;
        // Between the creation and the lock, another process may have found the file unheld and removed
        // it: the lock is then on a file without a name, and the name is free to be made again.
        if (!lockWaiting(fd) || stillNamed(fd, folderFd, name))
            return fd;
        ::close(fd);
    }
    errno = ENOENT;
    return -1;
}

HeldFile::HeldFile(const fs::path& path, mode_t mode) : fd_(createHeld(AT_FDCWD, path.c_str(), mode)) {
    if (fd_ < 0)
        throwFileError("Cannot create", path, errno);
}

HeldFile::~HeldFile() {
    ::close(fd_);
}

bool removeIfLeftBehind(const fs::path& path, const std::vector<fs::path>& companions) {
    // Opened without waiting for anything (a FIFO put there) and without following a link.
    const FileHandle file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC),
                          path);
    struct stat opened {};
    if (!file.isOpen() || ::fstat(file.fd(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_uid != ::geteuid() || opened.st_nlink != 1)
        return false;
    // Held by a writer that runs, or no locks here: it stays.
    if (::flock(file.fd(), LOCK_EX | LOCK_NB) != 0)
        return false;
    // Held now, by this process: a writer that created it a moment ago makes it again (createHeld).
    if (!stillNamed(file.fd(), AT_FDCWD, path.c_str()))
        return false;
    for (const fs::path& companion : companions)
        removeQuietly(companion);
    return ::unlink(path.c_str()) == 0;
}

} // namespace ArchiveEngine
