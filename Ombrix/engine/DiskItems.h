#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ArchiveEngine {

// A file, folder or symbolic link on disk that is to be written into an archive.
struct DiskItem {
    enum class Kind { file, dir, link };

    std::filesystem::path url; // where it lies on disk
    std::string rel;           // its path inside the archive: "/"-separated, relative
    Kind kind = Kind::file;
    int64_t size = 0; // bytes of a regular file; 0 for folders and links

    bool operator==(const DiskItem&) const = default;
};

// Whether an archive-relative path is junk: its last component is ".DS_Store", "Thumbs.db",
// "desktop.ini" or begins with "._", or the path lies inside a "__MACOSX" folder ("__MACOSX" itself,
// "__MACOSX/…" or "…/__MACOSX/…"). Case-sensitive. A nested "a/__MACOSX" folder is not junk itself.
bool isJunk(std::string_view path);

// A path's kind and size as the path itself describes it (a link is not followed).
struct Classification {
    DiskItem::Kind kind;
    int64_t size; // regular files only; 0 otherwise
};

// The kind of the item at `url`; none when it cannot be read or is neither a regular file, a folder
// nor a symbolic link (devices, sockets, pipes). Never throws.
std::optional<Classification> classify(const std::filesystem::path& url);

// Expands the chosen `sources` (in their order) into the items to write. Each source becomes an item
// named by its last path component (under `prefix` when that is not empty); a folder is followed by
// all its descendants, sorted by Unicode code-point order of their paths below it. Links are never
// followed: a link, also one to a folder, is one `link` item. With `excludeJunk`, junk sources and
// junk descendants (isJunk on the archive path) are left out. A source is named after its real path
// ("." and ".." after the folders they stand for). Descendants that vanish while they are collected,
// and devices, sockets and pipes, are passed over.
// Throws ArchiveError::failed with notRegularFileText when a source is a device, socket or pipe,
// ArchiveError::failed("Not found: <path>") when a source cannot be classified otherwise, and
// std::filesystem::filesystem_error with the system's reason and the path when a folder cannot be
// listed or a descendant cannot be looked at (no permission, a path too long): nothing is left out
// without a word.
std::vector<DiskItem> collectItems(const std::vector<std::filesystem::path>& sources, bool excludeJunk,
                                   std::string_view prefix);

} // namespace ArchiveEngine
