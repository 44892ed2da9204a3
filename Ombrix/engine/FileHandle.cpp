/*
 * Wraps POSIX file descriptors in a move-only owner and turns failed calls into filesystem errors
 * that name the path. The open functions differ only in the flags they pass to one shared helper,
 * which returns the owning handle. Reads, writes and seeks then share the descriptor's single file
 * position, so their order matters. Data written counts as flushed only after sync, and a new or
 * renamed name only after syncFolder on its folder.
 */
#include "FileHandle.h"

#include "SaveSteps.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace ArchiveEngine {

void throwFileError(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// A write may take only part of the data, so the loop goes on from `done`: if 10 bytes are asked
// for and 4 go out, the next call offers the remaining 6. On failure the bytes already written
// stay in the file.
int writeAll(int fd, std::span<const char> data) noexcept {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t put = ::write(fd, data.data() + done, data.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno;
        done += static_cast<size_t>(put);
    }
    return 0;
}

namespace {

// The mode 0666 is narrowed by the process's umask and matters only when the flags create a file.
FileHandle openWithFlags(const fs::path& path, int flags, const char* what) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throwFileError(what, path, errno);
    return FileHandle(fd, path);
}

} // namespace

FileHandle::FileHandle(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}

FileHandle::~FileHandle() {
    closeQuietly();
}

// The source is left with -1, so its destructor closes nothing and the descriptor keeps one owner.
FileHandle::FileHandle(FileHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    // Without this test, self-assignment would close the very descriptor it is meant to keep.
    if (this != &other) {
        closeQuietly();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

// Reads errno, so call it straight after the failed system call, before anything else can change
// it.
void FileHandle::fail(const char* what) const {
    throwFileError(what, path_, errno);
}

size_t FileHandle::read(std::span<char> buffer) {
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t got = ::read(fd_, buffer.data() + done, buffer.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail("Cannot read file");
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

std::string FileHandle::readAt(uint64_t offset, size_t length) {
    std::string bytes(length, '\0');
    // This moves the shared position: a later read or write continues after the bytes read here.
    seek(static_cast<int64_t>(offset));
    bytes.resize(read(bytes));
    return bytes;
}

void FileHandle::write(std::span<const char> data) {
    if (const int error = writeAll(fd_, data); error != 0)
        throwFileError("Cannot write file", path_, error);
}

void FileHandle::seek(int64_t offset) {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
        fail("Cannot seek in file");
}

void FileHandle::resize(int64_t size) {
    int result;
    do {
        result = ::ftruncate(fd_, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        fail("Cannot write file");
}

void FileHandle::sync() {
    if (::fsync(fd_) != 0)
        fail("Cannot write file");
    reportSaveStep(SaveStep::fileFlushed, fd_);
}

void FileHandle::close() {
    if (fd_ < 0)
        return;
    // The member becomes -1 before the result is checked, so a throw here can't lead the
    // destructor to close the same number twice.
    const int result = ::close(std::exchange(fd_, -1));
    // Linux releases the descriptor even when close is interrupted; the data was handed over.
    if (result != 0 && errno != EINTR)
        fail("Cannot close file");
}

void FileHandle::closeQuietly() noexcept {
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

void syncFolder(const fs::path& folder) {
    // An empty path, as a bare file name has for its parent, means the current folder. A failed
    // open gives -1, which skips the flush.
    const FileHandle handle(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC),
                            folder);
    if (handle.isOpen() && ::fsync(handle.fd()) == 0)
        reportSaveStep(SaveStep::folderFlushed, handle.fd());
}

FileHandle openForReading(const fs::path& path) {
    return openWithFlags(path, O_RDONLY, "Cannot open file");
}

FileHandle createForWriting(const fs::path& path) {
    return openWithFlags(path, O_WRONLY | O_CREAT | O_TRUNC, "Cannot create file");
}

FileHandle createNew(const fs::path& path) {
    // O_EXCL makes the existence check and the creation one atomic step.
    return openWithFlags(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, "Cannot create file");
}

} // namespace ArchiveEngine
