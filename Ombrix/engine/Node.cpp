/*
 * Sums up folder totals and answers lookups in a tree of archive paths. A node finds its own name
 * by an offset into its path, and its children form a table sorted by name, which the binary
 * search in child depends on. computeTotals needs the child tables in place and lets sumChildren
 * work from the deepest folders upwards. Walks over whole subtrees use an explicit stack.
 */
#include "Node.h"

#include "DisplayText.h"
#include "SaturatingSum.h"
#include "TextCase.h"

#include <algorithm>

// Without a slash rfind gives npos, and adding 1 wraps it to 0, so the name is the whole path. For
// "docs/a.txt" the slash is at 4 and the name starts at 5.
Node::Node(std::string_view path, bool isDirectory)
    : path_(path), nameStart_(static_cast<uint32_t>(path.rfind('/') + 1)), isDirectory_(isDirectory) {}

// Advances `at` past the component it returns; an empty result means the path is used up. "a//b"
// gives "a", then "b", then the empty end mark, as repeated slashes are skipped.
std::string_view Node::nextComponent(std::string_view path, size_t& at) {
    while (at < path.size() && path[at] == '/')
        ++at;
    const size_t end = std::min(path.find('/', at), path.size());
    const std::string_view component = path.substr(at, end - at);
    at = end;
    return component;
}

void Node::computeTotals() {
    // Folders in pre-order; summed in reverse, each folder comes after everything below it. A loop
    // instead of recursion, so deeply nested folders cannot exhaust the stack.
    std::vector<Node*> folders;
    std::vector<Node*> pending{this};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        if (!node->isDirectory_) {
            node->fileCount_ = 1;
            continue;
        }
        folders.push_back(node);
        pending.insert(pending.end(), node->children_, node->children_ + node->childCount_);
    }
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
        (*folder)->sumChildren();
}

// Reads direct children only, so their own totals must be final by now.
void Node::sumChildren() {
    int64_t size = 0;
    int64_t fileCount = 0;
    int64_t packed = 0;
    // A folder has a packed size only if every child has one: with children of 10 and unknown it
    // stays unknown, and so does an empty folder.
    bool everyChildPacked = childCount_ > 0;
    std::optional<Date> newest;
    for (const Node* child : children()) {
        size = addSaturating(size, child->size_);
        fileCount += child->fileCount_; // at most the number of nodes
        everyChildPacked = everyChildPacked && child->hasPacked_;
        if (child->hasPacked_)
            packed = addSaturating(packed, child->packed_);
        isEncrypted_ = isEncrypted_ || child->isEncrypted_;
        if (child->hasModified_ && (!newest || child->modified_ > *newest))
            newest = child->modified_;
    }
    size_ = size;
    fileCount_ = fileCount;
    hasPacked_ = everyChildPacked;
    packed_ = everyChildPacked ? packed : 0;
    // A folder's own date wins; otherwise it takes its newest child's, which may itself have come
    // from further down.
    if (!hasModified_ && newest) {
        hasModified_ = true;
        modified_ = *newest;
    }
}

// An empty path, or one of slashes alone, gives this node; a missing component gives null.
const Node* Node::find(std::string_view relativePath) const {
    const Node* node = this;
    size_t at = 0;
    for (std::string_view name = nextComponent(relativePath, at); node && !name.empty();
         name = nextComponent(relativePath, at))
        node = node->child(name);
    return node;
}

const Node* Node::child(std::string_view name) const {
    const auto kids = children();
    const auto found =
        std::lower_bound(kids.begin(), kids.end(), name,
                         [](const Node* child, std::string_view key) { return child->name() < key; });
    // lower_bound stops at the first name not below the key, which may be a different name.
    return found != kids.end() && (*found)->name() == name ? *found : nullptr;
}

// Tests the nodes below this one, not the node itself, and appends to `matches` with each folder
// ahead of its contents.
void Node::collectMatches(std::string_view query, std::vector<const Node*>& matches) const {
    const TextCase::ContainmentQuery contains(query);
    // Children are pushed in reverse so that they come off the stack in table order.
    std::vector<const Node*> pending(children().rbegin(), children().rend());
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        if (contains.isFoundIn(node->name()))
            matches.push_back(node);
        pending.insert(pending.end(), node->children().rbegin(), node->children().rend());
    }
}

std::optional<std::string_view> Node::symlink() const {
    return hasSymlink_ ? std::optional(symlink_) : std::nullopt;
}

std::string Node::kind() const {
    return kindDescription(name(), isDirectory_);
}

// Nodes without a date sort as the oldest.
Date Node::modifiedSortKey() const {
    return hasModified_ ? modified_ : Date::min();
}
