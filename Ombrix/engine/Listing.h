#pragma once

#include "ArchiveTypes.h"
#include "Node.h"
#include "OpProgress.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace ArchiveEngine {

// Lists an archive (or multi-part set). Throws the archive file's own std::filesystem::filesystem_error
// unchanged when its attributes cannot be read, otherwise ArchiveError.
ArchiveListing list(const std::filesystem::path& url,
                    const std::optional<std::string>& password = std::nullopt,
                    const ProgressHandler& progress = {}, std::stop_token stop = {});

// An archive's listing together with the folder tree of its items.
struct ListedTree {
    ArchiveListing listing; // everything but the items, which stay empty
    std::shared_ptr<const Node> root;
};

// Lists an archive straight into its folder tree: the tree Node::build makes of list's items, and the
// listing without them. For an archive being opened: on the way its items are held only packed
// (PackedItems), a fraction of the memory, and that while libarchive holds its own copy of the
// archive's directory. Throws as list does.
ListedTree listTree(const std::filesystem::path& url,
                    const std::optional<std::string>& password = std::nullopt,
                    const ProgressHandler& progress = {}, std::stop_token stop = {});

} // namespace ArchiveEngine
