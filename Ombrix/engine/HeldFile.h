#pragma once

#include <filesystem>
#include <sys/types.h>
#include <vector>

namespace ArchiveEngine {

// Files that a write makes and may leave behind when its process is killed (temporary outputs, hidden
// copies beside the user's files) are locked (flock) by their writer from their creation until they
// have taken their final name or are removed. The lock goes with the process however it ends, so a file
// of that kind that nobody holds was left by a writer that no longer runs.

// Creates the new file `name` in the folder open as `folderFd` (or, with AT_FDCWD, at the path `name`):
// never opening what is already there and never through a link, with `mode` less the umask; and locks
// it. Returns the open descriptor, which holds the lock for as long as it (or a duplicate) stays open;
// or -1 with errno set as by open(2). Waits while another process looks at the file to decide whether it
// was left behind, and makes the file again when that process took it away meanwhile. Where the file
// system offers no locks, the file is created unlocked, and is then never taken for left behind.
int createHeld(int folderFd, const char* name, mode_t mode);

// A new file made by createHeld and held while this object lives: the lock stays with the file's inode
// when it is renamed, so a finished output stays held under its final name until this object goes.
class HeldFile {
public:
    // Throws std::filesystem::filesystem_error ("Cannot create", `path`), EEXIST when anything is there.
    HeldFile(const std::filesystem::path& path, mode_t mode);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

// Removes the file at `path` when its writer has ended: a regular file of this user, with no other
// link, that no process holds; its `companions` (files its writer made beside it and never locked, such
// as spool files) go with it. Anything else stays, and so does whatever cannot be told (no permission,
// no locks on the file system). Returns whether `path` was removed. Never throws.
bool removeIfLeftBehind(const std::filesystem::path& path,
                        const std::vector<std::filesystem::path>& companions = {});

} // namespace ArchiveEngine
