#include "TempOutput.h"

#include "Uuid.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace ArchiveEngine {
namespace {

constexpr size_t copyStep = 4 << 20;

[[noreturn]] void throwErrno(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the result (a failed close can mean lost data on some file systems).
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

void writeAll(int fd, const char* data, size_t size, const fs::path& path) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throwErrno("Cannot write", path, errno);
        data += written;
        size -= static_cast<size_t>(written);
    }
}

// Copies the whole file `from` into the open file `out` (named `to`) from its start, in 4 MiB steps;
// returns the byte count.
off_t copyContents(const fs::path& from, int out, const fs::path& to) {
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        throwErrno("Cannot open", from, errno);
    std::vector<char> buffer(copyStep);
    off_t copied = 0;
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throwErrno("Cannot read", from, errno);
        if (got == 0)
            return copied;
        writeAll(out, buffer.data(), static_cast<size_t>(got), to);
        copied += got;
    }
}

// Copies `from` into the new file `to` (created with `mode`) and flushes it to disk.
void copyFlushed(const fs::path& from, const fs::path& to, mode_t mode) {
    FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (out.get() < 0)
        throwErrno("Cannot create", to, errno);
    copyContents(from, out.get(), to);
    if (::fchmod(out.get(), mode) != 0 || ::fsync(out.get()) != 0 || out.close() != 0)
        throwErrno("Cannot write", to, errno);
}

// Writes `from` over the existing file `to` in place and flushes it: the last resort when the
// destination's folder takes no new name but the file itself can be written. A failure part-way
// leaves the destination partly overwritten.
void copyOver(const fs::path& from, const fs::path& to) {
    FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CLOEXEC));
    if (out.get() < 0)
        throwErrno("Cannot write", to, errno);
    const off_t length = copyContents(from, out.get(), to);
    if (::ftruncate(out.get(), length) != 0 || ::fsync(out.get()) != 0 || out.close() != 0)
        throwErrno("Cannot write", to, errno);
}

// Whether an error says that the folder takes no new entry (no permission, read-only, immutable).
bool folderRefused(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

void syncFolder(const fs::path& folder) {
    FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

// Replaces `destination` by a copy of `temporary` that is complete on disk before it takes the
// destination's name: the rename is atomic, so no reader ever sees a partly written archive.
void replaceThroughSibling(const fs::path& temporary, const fs::path& destination, mode_t mode) {
    const fs::path folder = destination.parent_path();
    const fs::path sibling = folder / (".ombrix-" + newUuid() + "-" + destination.filename().string());
    try {
        copyFlushed(temporary, sibling, mode);
        if (::rename(sibling.c_str(), destination.c_str()) != 0)
            throw fs::filesystem_error("Cannot replace", sibling, destination,
                                       std::error_code(errno, std::generic_category()));
    } catch (...) {
        removeQuietly(sibling);
        throw;
    }
    syncFolder(folder);
}

std::optional<mode_t> permissionsOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return st.st_mode & 07777;
}

} // namespace

fs::path tempURL(const fs::path& destination, const fs::path& folder) {
    return folder / ("ombrix-" + newUuid() + "-" + destination.filename().string());
}

void moveIntoPlace(const fs::path& temporary, const fs::path& destination) {
    // A replaced archive keeps its permissions (a private archive stays private).
    const std::optional<mode_t> existing = permissionsOf(destination);
    if (existing)
        ::chmod(temporary.c_str(), *existing);
    if (::rename(temporary.c_str(), destination.c_str()) == 0)
        return;
    const int error = errno;
    if (!existing && error != EXDEV)
        throw fs::filesystem_error("Cannot move", temporary, destination,
                                   std::error_code(error, std::generic_category()));
    try {
        replaceThroughSibling(temporary, destination,
                              existing.value_or(permissionsOf(temporary).value_or(0644)));
    } catch (const fs::filesystem_error& failure) {
        if (!existing || !folderRefused(failure.code().value()))
            throw;
        copyOver(temporary, destination);
    }
    removeQuietly(temporary);
}

void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

} // namespace ArchiveEngine
