#include "TempOutput.h"

#include "ArchiveError.h"
#include "FileHandle.h"
#include "HeldFile.h"
#include "ReplacedAttributes.h"
#include "SaveSteps.h"
#include "Utf8.h"
#include "Uuid.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

// Copies `from` into the new file `to` and flushes it to disk. The copy is private to this process's
// user until it is whole; then it takes the attributes of the file it replaces (`replaced`), or else
// `mode`. Returns it still open, so that it stays held (HeldFile.h) until it has taken its final name.
// Errors name `shown`.
FileHandle copyFlushed(const fs::path& from, const fs::path& to,
                       const std::optional<ReplacedAttributes>& replaced, mode_t mode,
                       const fs::path& shown) {
    FileHandle out(createHeld(AT_FDCWD, to.c_str(), 0600), shown);
    if (!out.isOpen())
        throwFileError("Cannot create", shown, errno);
    copyContents(from, out);
    if (replaced)
        applyReplacedAttributes(out.fd(), *replaced, shown);
    else if (::fchmod(out.fd(), mode) != 0)
        throwFileError("Cannot write", shown, errno);
    out.sync();
    return out;
}

bool isNoSpace(int error) {
    return error == ENOSPC || error == EDQUOT;
}

// Whether the file open as `fd` can take `size` bytes from its start without its disk running out:
// the space is reserved on the file (its length unchanged), or, where the file system reserves
// nothing, compared with the disk's free space. A reservation that failed half-way is given back.
bool reserveSpace(int fd, off_t size) {
    struct stat before {};
    if (size == 0 || ::fstat(fd, &before) != 0)
        return size == 0;
    int result;
    do {
        result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return true;
    if (isNoSpace(errno) || errno == EFBIG) {
        struct stat after {};
        if (::fstat(fd, &after) == 0 && after.st_blocks > before.st_blocks && size > before.st_size)
            ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, before.st_size, size - before.st_size);
        return false;
    }
    struct statvfs disk {};
    if (::fstatvfs(fd, &disk) != 0)
        return false;
    const auto held = static_cast<uintmax_t>(before.st_blocks) * 512;
    const auto wanted = static_cast<uintmax_t>(size);
    return wanted <= held || wanted - held <= static_cast<uintmax_t>(disk.f_bavail) * disk.f_frsize;
}

// Opens the existing file `to` to be written over, never through a link put at its name. When the
// caller checked the file (`checked`), it must still be that file, untouched: another file or a link
// swapped in since throws ArchiveChangedError, and nothing is written. Errors name `shown`.
FileHandle openToWriteOver(const fs::path& to, const std::optional<FileIdentity>& checked, const fs::path& shown) {
    reportSaveStep(SaveStep::inPlaceOpening, -1);
    // Not blocking: a pipe put at the name fails the open instead of hanging it.
    const int fd = ::open(to.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && checked && errno == ELOOP)
        throw ArchiveChangedError(shown);
    if (fd < 0)
        throwFileError("Cannot write", shown, errno);
    FileHandle out(fd, shown);
    if (checked && FileIdentity::ofOpen(out.fd()) != checked)
        throw ArchiveChangedError(shown);
    return out;
}

// Writes `from` over the existing file `to` in place and flushes it: the last resort when the
// destination's folder takes no new name but the file itself can be written. Nothing is written unless
// the whole of `from` is sure to fit, and the file is `checked` when that is given (openToWriteOver);
// then only a failing disk leaves the destination partly overwritten. Errors name `shown`.
void copyOver(const fs::path& from, const fs::path& to, const std::optional<FileIdentity>& checked,
              const fs::path& shown) {
    FileHandle out = openToWriteOver(to, checked, shown);
    struct stat source {};
    if (::stat(from.c_str(), &source) != 0)
        throwFileError("Cannot read", from, errno);
    if (!reserveSpace(out.fd(), source.st_size))
        throw ArchiveError::failed("There isn’t enough space to save “" + displayName(shown.filename().native()) +
                                   "” in place.");
    out.resize(copyContents(from, out));
    out.sync();
    out.close();
}

// Whether an error says that the folder takes no new entry (no permission, read-only, immutable).
bool folderRefused(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// Replaces `destination` by a copy of `temporary` that is complete on disk before it takes the
// destination's name: the rename is atomic, so no reader ever sees a partly written archive.
void replaceThroughSibling(const fs::path& temporary, const fs::path& destination,
                           const std::optional<ReplacedAttributes>& replaced, mode_t mode, const fs::path& shown) {
    const fs::path folder = destination.parent_path();
    const fs::path sibling = hiddenSiblingURL(destination);
    try {
        const FileHandle held = copyFlushed(temporary, sibling, replaced, mode, shown);
        if (::rename(sibling.c_str(), destination.c_str()) != 0)
            throwFileError("Cannot replace", shown, errno);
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

// Whether the file open as `fd` lies on the file system of `folder`, where a rename can take it (when
// the folder cannot be looked at, the rename is left to tell).
bool onFileSystemOf(int fd, const fs::path& folder) {
    struct stat file {};
    struct stat there {};
    if (::fstat(fd, &file) != 0 || ::stat(folder.empty() ? "." : folder.c_str(), &there) != 0)
        return true;
    return file.st_dev == there.st_dev;
}

// Readies the finished output to take the destination's name by a rename: it gets the attributes of
// the file it replaces, and its data reaches the disk before the name does, so that a crash right
// after the rename never leaves an empty or partly written archive under the name. Returns false, and
// does nothing, when the output lies on another file system than `folder` (it will be copied there).
bool readyForRename(const fs::path& temporary, const std::optional<ReplacedAttributes>& replaced,
                    const fs::path& folder, const fs::path& shown) {
    FileHandle output(::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC), temporary);
    if (!output.isOpen())
        throwFileError("Cannot open file", temporary, errno);
    if (!onFileSystemOf(output.fd(), folder))
        return false;
    if (replaced)
        applyReplacedAttributes(output.fd(), *replaced, shown);
    output.sync();
    return true;
}

// Whether `error` says the disk of `temporary` (or of a file named after it) is full.
bool isFullAt(const fs::filesystem_error& error, const fs::path& temporary) {
    return isNoSpace(error.code().value()) && error.path1().native().starts_with(temporary.native());
}

constexpr std::string_view hiddenPrefix = ".ombrix-";
constexpr size_t uuidLength = 36;

} // namespace

fs::path tempURL(const fs::path& destination, const fs::path& folder) {
    return folder / ("ombrix-" + newUuid() + "-" + destination.filename().string());
}

fs::path hiddenSiblingURL(const fs::path& destination) {
    const std::string hidden = std::string(hiddenPrefix) + newUuid();
    const std::string name = destination.filename().string();
    // A name near the file system's limit leaves no room for the prefix: the hidden name goes without it.
    if (hidden.size() + 1 + name.size() > NAME_MAX)
        return destination.parent_path() / hidden;
    return destination.parent_path() / (hidden + "-" + name);
}

fs::path visiblePath(const fs::path& path) {
    std::string name = path.filename().native();
    const size_t prefixLength = hiddenPrefix.size() + uuidLength + 1;
    while (name.size() > prefixLength && name.starts_with(hiddenPrefix) && name[prefixLength - 1] == '-')
        name.erase(0, prefixLength);
    return path.parent_path() / name;
}

void moveIntoPlace(const fs::path& temporary, const fs::path& destination,
                   const std::optional<FileIdentity>& checked) {
    const fs::path shown = visiblePath(destination);
    // A replaced archive keeps its owner, permissions and ACL (a private archive stays private).
    const std::optional<ReplacedAttributes> existing = ReplacedAttributes::of(destination);
    const fs::path folder = destination.parent_path();
    if (readyForRename(temporary, existing, folder, shown)) {
        if (::rename(temporary.c_str(), destination.c_str()) == 0) {
            syncFolder(folder);
            return;
        }
        const int error = errno;
        if (!existing && error != EXDEV)
            throw fs::filesystem_error("Cannot move", shown, std::error_code(error, std::generic_category()));
    }
    try {
        replaceThroughSibling(temporary, destination, existing, permissionsOf(temporary).value_or(0644), shown);
    } catch (const fs::filesystem_error& failure) {
        if (!existing || !folderRefused(failure.code().value()))
            throw;
        copyOver(temporary, destination, checked, shown);
    }
    removeQuietly(temporary);
}

void rethrowNamingFullTempFolder(const fs::path& temporary, int outputError, std::string_view verb,
                                 const fs::path& file) {
    const auto full = [&] {
        return ArchiveError::failed("There isn’t enough space in the temporary folder to " + std::string(verb) +
                                    " “" + displayName(visiblePath(file).filename().native()) + "”. (" +
                                    displayName(temporary.parent_path().native()) + ")");
    };
    try {
        throw;
    } catch (const ArchiveError& error) {
        if (error.kind() == ArchiveError::Case::failed && isNoSpace(outputError))
            throw full();
        throw;
    } catch (const fs::filesystem_error& error) {
        if (isFullAt(error, temporary))
            throw full();
        throw;
    }
}

void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

} // namespace ArchiveEngine
