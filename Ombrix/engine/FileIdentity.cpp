/*
 * Captures a file's device, inode, size and two times through stat or fstat, so that a later
 * capture can be compared with it field by field. requireUnchanged makes the later capture by path
 * and throws when the two differ, so the first has to be taken before the work it guards.
 */
#include "FileIdentity.h"

#include "Utf8.h"

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace ArchiveEngine {

namespace {

FileIdentity identityOf(const struct stat& st) {
    return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

} // namespace

std::optional<FileIdentity> FileIdentity::of(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

std::optional<FileIdentity> FileIdentity::ofOpen(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

bool FileIdentity::operator==(const FileIdentity& other) const {
    const auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return device == other.device && inode == other.inode && size == other.size &&
           same(modified, other.modified) && same(changed, other.changed);
}

ArchiveChangedError::ArchiveChangedError(const fs::path& archive)
    : ArchiveError(ArchiveError::failed("“" + displayName(archive.filename().native()) +
                                        "” was changed by another program while it was being edited. "
                                        "Nothing was saved.")) {}

void requireUnchanged(const fs::path& archive, const std::optional<FileIdentity>& read) {
    // With an earlier identity but an archive that can no longer be looked at, of() gives nothing,
    // which differs from `read`, so a deleted archive throws too.
    if (read && FileIdentity::of(archive) != read)
        throw ArchiveChangedError(archive);
}

} // namespace ArchiveEngine
