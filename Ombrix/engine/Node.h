#pragma once

#include "ArchiveTypes.h"
#include "PackedItems.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The folder tree of an open archive, built from its listing: one node per path component, folders
// that the archive never listed made up from the paths beneath them, and on every folder the totals
// of its contents. A node's identity is its path: nodes of a rebuilt tree equal the old tree's nodes
// of the same path.
//
// Ownership: a tree is built whole and never edited afterwards. The root's std::shared_ptr owns every
// node of the tree and all their text; parent and children are non-owning links within the tree.
// Keep the root alive while using any of its nodes; to hold on to one node, share the root's ownership
// with the aliasing constructor: std::shared_ptr<const Node>(root, node). A finished tree may be read
// from several threads at once.
class Node {
public:
    // A node without parent or children: size 0, no packed size, no date, not encrypted, no link, file
    // count 0. Its name is the last component of `path`. `path` is viewed, not copied, and must outlive
    // the node; an empty root is `std::make_shared<const Node>("", true)` (or Node::build of no items).
    Node(std::string_view path, bool isDirectory);
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // A new tree from a listing's items, taken in order. Each path is split at "/" (empty components
    // are dropped) and walked from the root, creating missing nodes; inner components become
    // directories. The item's own node becomes a directory when the item is one; a file item makes it
    // a directory only when it already has children, and sets its size, packed size, encryption and
    // link. Either kind sets the node's date, absent included, so the last item of a path wins.
    // Totals are then computed from the root. An item without any component is ignored.
    static std::shared_ptr<const Node> build(const std::vector<ArchiveItem>& items);
    // The same from packed items, whose text the tree takes over instead of copying it.
    static std::shared_ptr<const Node> buildPacked(PackedItems items);

    // Recomputes the totals of this subtree, children before their folder: a file counts 1; a folder
    // sums its children's sizes and counts, has a packed size only when it has children and all have
    // one, becomes encrypted when a child is (never cleared), and takes its children's newest date
    // when it has none of its own. Sums that would leave the 64-bit range stop at its limit.
    void computeTotals();

    // The descendant at `relativePath` (split at "/", empty components dropped), this node for the
    // empty path, nullptr when a component is missing.
    const Node* find(std::string_view relativePath) const;

    // Appends every descendant (not this node) whose name contains `query`, ignoring letter case in
    // Unicode, to `matches`, depth first with each folder before its contents. The order of the
    // results is not meaningful. The empty query matches every name.
    void collectMatches(std::string_view query, std::vector<const Node*>& matches) const;

    std::string_view name() const { return path_.substr(nameStart_); } // last component; "" for the root
    std::string_view path() const { return path_; } // components joined by "/"; empty for the root
    bool isDirectory() const { return isDirectory_; }
    int64_t size() const { return size_; } // a folder: the sum of its children's sizes
    std::optional<int64_t> packed() const { return hasPacked_ ? std::optional(packed_) : std::nullopt; }
    std::optional<Date> modified() const { return hasModified_ ? std::optional(modified_) : std::nullopt; }
    bool isEncrypted() const { return isEncrypted_; }
    std::optional<std::string_view> symlink() const;
    int64_t fileCount() const { return fileCount_; } // files at or below this node; folders count 0
    const Node* parent() const { return parent_; }   // nullptr for the root
    std::span<const Node* const> children() const { return {children_, childCount_}; } // sorted by name

    // Sort keys of the archive table.
    std::string kind() const;     // kindDescription of name and isDirectory
    Date modifiedSortKey() const; // modified, or the most distant past when absent
    int64_t packedSortKey() const { return hasPacked_ ? packed_ : -1; }

    bool operator==(const Node& other) const { return path_ == other.path_; }

private:
    struct Builder;

    // The next non-empty component of `path` at or after `at`, advancing `at` past it; "" at the end.
    static std::string_view nextComponent(std::string_view path, size_t& at);

    const Node* child(std::string_view name) const;
    void sumChildren();

    std::string_view path_;     // text owned by the tree (or the creator of a standalone node)
    Node* parent_ = nullptr;    // not owned: the tree owns every node
    Node** children_ = nullptr; // not owned: a run of the tree's children array, sorted by name
    int64_t size_ = 0;
    int64_t packed_ = 0; // valid when hasPacked_
    Date modified_{};    // valid when hasModified_
    int64_t fileCount_ = 0;
    std::string_view symlink_; // text owned by the tree; valid when hasSymlink_
    uint32_t childCount_ = 0;
    uint32_t nameStart_; // offset of the name in path_ (paths stay far below 4 GiB)
    bool isDirectory_;
    bool isEncrypted_ = false;
    bool hasPacked_ = false;
    bool hasModified_ = false;
    bool hasSymlink_ = false;
};

// Hashes the path only, matching Node's equality.
template <> struct std::hash<Node> {
    size_t operator()(const Node& node) const noexcept { return std::hash<std::string_view>{}(node.path()); }
};
