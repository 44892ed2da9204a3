#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace ArchiveEngine {

// What a file that takes the place of another keeps of it: owner, group, permission bits (setuid,
// setgid and sticky included), access ACL and extended attributes.
struct ReplacedAttributes {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    std::vector<std::pair<std::string, std::string>> extended; // name and value; the ACL is among them

    // The attributes of the file at `path` (links followed); none when it cannot be looked at. Extended
    // attributes that cannot be read are left out.
    static std::optional<ReplacedAttributes> of(const std::filesystem::path& path);

    bool hasAcl() const;
};

// Gives the new file open as `fd` (owned by this process) the attributes of the file it replaces, as
// far as the process may set them, so that at no moment is it readable by anyone who could not read
// the old one:
// - the file is made private to its owner (0600) first, and takes its final permission bits last;
// - the owner and group are set; where the group cannot be (no privilege), the new file's group gets
//   no more than the old file gave to others, since its members were others to the old file (an owner
//   that cannot be set leaves this process as the owner: it could read the old file already);
// - the ACL is set while the file is private, and the final bits agree with it (their group bits are
//   its mask); an old file without an ACL leaves none on the new one (an ACL inherited from the folder
//   is removed);
// - where the ACL cannot be set, or the group could not be kept (the ACL's group entry would then
//   grant the new group), the new file gets no group permission at all: the old group bits were the
//   ACL's mask, an upper bound that its group and named entries may have narrowed;
// - other extended attributes are copied where the process may set them, and passed over otherwise;
//   they grant nobody access;
// - what the kernel takes from a file whose content is written is not carried to the new content:
//   file capabilities (security.capability), the set-user-ID bit, and the set-group-ID bit of a file
//   its group may execute.
// Throws std::filesystem::filesystem_error (naming `shown`) when the permission bits cannot be set.
void applyReplacedAttributes(int fd, const ReplacedAttributes& attributes, const std::filesystem::path& shown);

} // namespace ArchiveEngine
