#include "ReplacedAttributes.h"

#include "FileHandle.h"
#include "SaveSteps.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ArchiveEngine {
namespace {

constexpr std::string_view accessAcl = "system.posix_acl_access";
// What the kernel removes from a file whose content is written: it vouches for the old content only.
constexpr std::string_view capabilities = "security.capability";
constexpr mode_t groupBits = 070;
constexpr mode_t privateMode = 0600;

// Reads a variable-sized value through `get` (size query with an empty buffer, then the value),
// retrying while it grows in between; none on any other failure.
template <typename Get>
std::optional<std::string> readSized(Get get) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            return std::nullopt;
        std::string value(static_cast<size_t>(size), '\0');
        const ssize_t got = get(value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<size_t>(got));
            return value;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> extendedAttributesOf(const fs::path& path) {
    std::vector<std::pair<std::string, std::string>> attributes;
    const std::optional<std::string> names =
        readSized([&](char* buffer, size_t size) { return ::listxattr(path.c_str(), buffer, size); });
    if (!names)
        return attributes;
    for (size_t begin = 0; begin < names->size();) {
        const std::string name = names->c_str() + begin;
        begin += name.size() + 1;
        std::optional<std::string> value = readSized(
            [&](char* buffer, size_t size) { return ::getxattr(path.c_str(), name.c_str(), buffer, size); });
        if (value)
            attributes.emplace_back(name, std::move(*value));
    }
    return attributes;
}

// Sets owner and group, or else the group alone; returns whether the group is the old one.
bool applyOwnership(int fd, uid_t owner, gid_t group) {
    if (::fchown(fd, owner, group) != 0)
        ::fchown(fd, static_cast<uid_t>(-1), group);
    reportSaveStep(SaveStep::attributeSet, fd);
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_gid == group;
}

void setMode(int fd, mode_t mode, const fs::path& shown) {
    if (::fchmod(fd, mode) != 0)
        throwFileError("Cannot set permissions", shown, errno);
    reportSaveStep(SaveStep::attributeSet, fd);
}

// The permission bits the new file ends with: the old ones, less the set-user-ID bit and the
// set-group-ID bit of an executable group, which the kernel takes from a file whose content is written;
// with a group that could not be kept, no more for it than the old file gave to others; with an old ACL
// that could not be kept, nothing for the group (the old group bits were the ACL's mask, an upper bound
// that its group and named entries may have narrowed).
mode_t finalMode(mode_t mode, bool groupKept, bool aclKept) {
    mode &= ~S_ISUID;
    if (mode & S_IXGRP)
        mode &= ~S_ISGID;
    if (!groupKept)
        mode &= ~groupBits | ((mode & 07) << 3);
    if (!aclKept)
        mode &= ~groupBits;
    return mode;
}

} // namespace

std::optional<ReplacedAttributes> ReplacedAttributes::of(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return ReplacedAttributes{st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777),
                              extendedAttributesOf(path)};
}

bool ReplacedAttributes::hasAcl() const {
    return std::ranges::any_of(extended, [](const auto& attribute) { return attribute.first == accessAcl; });
}

void applyReplacedAttributes(int fd, const ReplacedAttributes& attributes, const fs::path& shown) {
    // Private until the end: the group bits of a plain mode would grant an old ACL's mask to the whole
    // group before the ACL narrows it. Setting the ACL sets the group bits to its mask.
    setMode(fd, privateMode, shown);
    const bool groupKept = applyOwnership(fd, attributes.owner, attributes.group);
    if (!attributes.hasAcl() && ::fremovexattr(fd, accessAcl.data()) == 0)
        reportSaveStep(SaveStep::attributeSet, fd);
    bool aclKept = !attributes.hasAcl();
    for (const auto& [name, value] : attributes.extended) {
        if ((name == accessAcl && !groupKept) || name == capabilities)
            continue;
        const bool set = ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) == 0;
        if (set)
            reportSaveStep(SaveStep::attributeSet, fd);
        if (name == accessAcl)
            aclKept = set;
    }
    // The ACL's own mask, where it was kept: the old group bits.
    setMode(fd, finalMode(attributes.mode, groupKept, aclKept), shown);
}

} // namespace ArchiveEngine
