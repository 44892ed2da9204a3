#pragma once

#include "FileHandle.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace ArchiveEngine {

// The folder an extraction writes into. Every folder below it is reached through directory file
// descriptors, one component at a time, never through a symbolic link: a link placed by an earlier
// extraction or by the archive itself (even a chain of links whose texts each look harmless) can
// therefore never lead a write outside the folder. Relative paths given here are made of plain
// components separated by "/", none of them empty, "." or "..".
class DestinationFolder {
public:
    // Creates `root` with any missing intermediate folders and opens it; `root` itself is the caller's
    // choice and may be reached through links. Throws std::filesystem::filesystem_error.
    explicit DestinationFolder(const std::filesystem::path& root);

    const std::filesystem::path& root() const { return root_; }

    // The folder at `relative` (empty for the root), creating missing folders. Returns its descriptor,
    // owned by this object and valid until the next call, or nothing when a component is a symbolic
    // link. Throws std::filesystem::filesystem_error when a folder cannot be created or a component is
    // something else than a folder. Consecutive calls for the same folder or one below it reuse the
    // descriptor of the last call instead of walking from the root again.
    std::optional<int> folder(std::string_view relative);

    // The existing folder at `relative`, without creating anything; nothing when it is missing, is not
    // a folder or a component is a symbolic link. The descriptor is the caller's.
    FileHandle existingFolder(std::string_view relative) const;

private:
    FileHandle walk(int start, std::string_view relative, bool create) const;
    FileHandle openBeneath(int start, std::string_view relative) const;

    std::filesystem::path root_;
    FileHandle rootFd_;
    std::string cachedPath_; // relative path of the folder in cachedFd_; empty: none cached
    FileHandle cachedFd_;
};

// What is at `name` in the folder `dirFd`, without following a link there.
std::optional<struct stat> statNoFollow(int dirFd, const char* name);

} // namespace ArchiveEngine
