#pragma once

#include "ArchiveError.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <sys/types.h>

namespace ArchiveEngine {

// What tells whether a file is still the one read earlier: another program that replaced it (a new
// file renamed over it, as zip and most editors save) changes its device or inode; one that wrote into
// it changes its size, its modification time (kept to the nanosecond) and, always, its change time,
// which no program can set back (a tool that restores the modification time after patching the file,
// or a file system with coarse times, leaves the other three as they were).
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    // The identity of the file at `path` (links followed); none when it cannot be looked at.
    static std::optional<FileIdentity> of(const std::filesystem::path& path);
    // The identity of the file open as `fd`; none when it cannot be looked at.
    static std::optional<FileIdentity> ofOpen(int fd);

    bool operator==(const FileIdentity& other) const;
};

// The failure of an edit whose archive another program changed while the edit ran: nothing was saved,
// the archive stays as the other program left it. An ArchiveError::failed with its own text, a type of
// its own so that callers can tell it (to show the archive again) without reading the text.
class ArchiveChangedError : public ArchiveError {
public:
    explicit ArchiveChangedError(const std::filesystem::path& archive);
};

// Throws ArchiveChangedError for `archive` unless it is still the file whose identity was `read`
// (nothing to check when there was none).
void requireUnchanged(const std::filesystem::path& archive, const std::optional<FileIdentity>& read);

} // namespace ArchiveEngine
