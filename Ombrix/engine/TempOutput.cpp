#include "TempOutput.h"

#include "FileHandle.h"
#include "Uuid.h"

#include <cerrno>
#include <climits>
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

// Copies the whole file `from` into `out` from its start, in 4 MiB steps; returns the byte count.
off_t copyContents(const fs::path& from, FileHandle& out) {
    FileHandle in = openForReading(from);
    std::vector<char> buffer(copyStep);
    off_t copied = 0;
    while (const size_t got = in.read(buffer)) {
        out.write({buffer.data(), got});
        copied += static_cast<off_t>(got);
    }
    return copied;
}

// Copies `from` into the new file `to` (created with `mode`) and flushes it to disk.
void copyFlushed(const fs::path& from, const fs::path& to, mode_t mode) {
    FileHandle out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode), to);
    if (!out.isOpen())
        throwFileError("Cannot create", to, errno);
    copyContents(from, out);
    if (::fchmod(out.fd(), mode) != 0)
        throwFileError("Cannot write", to, errno);
    out.sync();
    out.close();
}

// Writes `from` over the existing file `to` in place and flushes it: the last resort when the
// destination's folder takes no new name but the file itself can be written. A failure part-way
// leaves the destination partly overwritten.
void copyOver(const fs::path& from, const fs::path& to) {
    FileHandle out(::open(to.c_str(), O_WRONLY | O_CLOEXEC), to);
    if (!out.isOpen())
        throwFileError("Cannot write", to, errno);
    out.resize(copyContents(from, out));
    out.sync();
    out.close();
}

// Whether an error says that the folder takes no new entry (no permission, read-only, immutable).
bool folderRefused(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

void syncFolder(const fs::path& folder) {
    const FileHandle dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC),
                         folder);
    if (dir.isOpen())
        ::fsync(dir.fd());
}

// Replaces `destination` by a copy of `temporary` that is complete on disk before it takes the
// destination's name: the rename is atomic, so no reader ever sees a partly written archive.
void replaceThroughSibling(const fs::path& temporary, const fs::path& destination, mode_t mode) {
    const fs::path folder = destination.parent_path();
    const fs::path sibling = hiddenSiblingURL(destination);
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

fs::path hiddenSiblingURL(const fs::path& destination) {
    const std::string hidden = ".ombrix-" + newUuid();
    const std::string name = destination.filename().string();
    // A name near the file system's limit leaves no room for the prefix: the hidden name goes without it.
    if (hidden.size() + 1 + name.size() > NAME_MAX)
        return destination.parent_path() / hidden;
    return destination.parent_path() / (hidden + "-" + name);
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
