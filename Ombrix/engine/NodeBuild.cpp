// Building a Node tree from a listing. Built trees are rebuilt after every edit of archives with
// hundreds of thousands of entries, so the build allocates in a few large blocks: the nodes in a deque,
// all children lists in one array, and no text at all: a node's path is a prefix of the cleaned path
// of the item that created it, so it views the packed items' text, which the tree takes over.

#include "Node.h"

#include <algorithm>
#include <bit>
#include <deque>

namespace {

// Everything a built tree owns. The deque never moves its nodes, and releasing the tree frees them
// one after another instead of recursing down (an archive may nest folders tens of thousands deep).
struct Tree {
    PackedItems::Text text;            // every node's path and every link target
    std::deque<Node> nodes;            // the root first, every folder before its children
    std::unique_ptr<Node*[]> children; // every node but the root, grouped by folder
};

// Finds a folder's child by name during the build: open addressing over node pointers, kept at most
// half full, so no entry needs an allocation of its own.
class ChildIndex {
public:
    explicit ChildIndex(size_t expected) { resize(std::bit_ceil(std::max<size_t>(16, expected * 2))); }

    Node* find(const Node* parent, std::string_view name) const {
        for (size_t slot = slotOf(parent, name);; slot = (slot + 1) & (slots_.size() - 1)) {
            Node* node = slots_[slot];
            if (!node || (node->parent() == parent && node->name() == name))
                return node;
        }
    }

    // `node` must not be in the index yet.
    void insert(Node* node) {
        if ((count_ + 1) * 2 > slots_.size())
            grow();
        place(node);
        ++count_;
    }

private:
    void resize(size_t size) {
        slots_.assign(size, nullptr);
        shift_ = 64 - std::countr_zero(size);
    }

    // Fibonacci hashing: the top bits of the product spread names and folders over the table.
    size_t slotOf(const Node* parent, std::string_view name) const {
        const uint64_t hash = std::hash<std::string_view>{}(name) ^ reinterpret_cast<uintptr_t>(parent);
        return static_cast<size_t>((hash * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    void place(Node* node) {
        size_t slot = slotOf(node->parent(), node->name());
        while (slots_[slot])
            slot = (slot + 1) & (slots_.size() - 1);
        slots_[slot] = node;
    }

    void grow() {
        std::vector<Node*> old = std::move(slots_);
        resize(old.size() * 2);
        for (Node* node : old)
            if (node)
                place(node);
    }

    std::vector<Node*> slots_;
    size_t count_ = 0;
    int shift_ = 0;
};

} // namespace

struct Node::Builder {
    explicit Builder(size_t expected)
        : tree(std::make_shared<Tree>()), root(tree->nodes.emplace_back("", true)), index(expected) {}

    void add(const PackedItems::Item& item) {
        Node* node = &root;
        size_t at = 0;
        std::string_view component = nextComponent(item.path, at);
        if (component.empty())
            return;
        while (!component.empty()) {
            const std::string_view following = nextComponent(item.path, at);
            const bool last = following.empty();
            Node* child = index.find(node, component);
            if (!child) {
                const auto end = static_cast<size_t>(component.data() + component.size() - item.path.data());
                child = create(node, item.path.substr(0, end), last ? item.isDirectory : true);
            }
            if (!last)
                child->isDirectory_ = true;
            node = child;
            component = following;
        }
        apply(*node, item);
    }

    Node* create(Node* parent, std::string_view path, bool isDirectory) {
        Node& node = tree->nodes.emplace_back(path, isDirectory);
        node.parent_ = parent;
        ++parent->childCount_;
        index.insert(&node);
        return &node;
    }

    void apply(Node& node, const PackedItems::Item& item) {
        if (item.isDirectory) {
            node.isDirectory_ = true;
        } else {
            node.isDirectory_ = node.childCount_ > 0;
            node.size_ = item.size;
            node.hasPacked_ = item.packed.has_value();
            node.packed_ = item.packed.value_or(0);
            node.isEncrypted_ = item.isEncrypted;
            node.hasSymlink_ = item.symlink.has_value();
            node.symlink_ = item.symlink.value_or(std::string_view());
        }
        node.hasModified_ = item.modified.has_value();
        node.modified_ = item.modified.value_or(Date{});
    }

    // Gives every folder its run of the children array, sorted by name.
    void linkChildren() {
        tree->children = std::make_unique_for_overwrite<Node*[]>(tree->nodes.size() - 1);
        size_t next = 0;
        for (Node& node : tree->nodes) {
            node.children_ = tree->children.get() + next;
            next += node.childCount_;
            node.childCount_ = 0; // refilled below
        }
        for (Node& node : tree->nodes)
            if (Node* parent = node.parent_)
                parent->children_[parent->childCount_++] = &node;
        for (Node& node : tree->nodes)
            std::sort(node.children_, node.children_ + node.childCount_,
                      [](const Node* a, const Node* b) { return a->name() < b->name(); });
    }

    std::shared_ptr<const Node> finish(PackedItems::Text text) {
        index = ChildIndex(0); // no longer needed: free it before the children array is made
        tree->text = std::move(text);
        linkChildren();
        root.computeTotals();
        return std::shared_ptr<const Node>(tree, &root);
    }

    std::shared_ptr<Tree> tree;
    Node& root;
    ChildIndex index;
};

std::shared_ptr<const Node> Node::buildPacked(PackedItems items) {
    Builder builder(items.size());
    items.forEach([&](const PackedItems::Item& item) { builder.add(item); });
    return builder.finish(items.takeText());
}

std::shared_ptr<const Node> Node::build(const std::vector<ArchiveItem>& items) {
    PackedItems packed;
    for (const ArchiveItem& item : items)
        packed.add(item);
    return buildPacked(std::move(packed));
}
