// Building a Node tree from a listing. Built trees are rebuilt after every edit of archives with
// hundreds of thousands of entries, so the build allocates in a few large blocks: the nodes in a deque,
// every path and link target once in one text block, all children lists in one array.

#include "Node.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <stdexcept>

namespace {

// Text of fixed capacity that never reallocates, so views into it stay valid as long as it lives.
class TextStore {
public:
    explicit TextStore(size_t capacity)
        : data_(std::make_unique_for_overwrite<char[]>(capacity)), capacity_(capacity) {}

    size_t size() const { return size_; }
    std::string_view view(size_t from) const { return {data_.get() + from, size_ - from}; }
    void truncate(size_t size) { size_ = size; }

    // Returns the stored copy of `text`.
    std::string_view append(std::string_view text) {
        if (size_ + text.size() > capacity_) // the builder sizes the store up front; never grows
            throw std::logic_error("tree text store overflow");
        std::memcpy(data_.get() + size_, text.data(), text.size());
        size_ += text.size();
        return {data_.get() + size_ - text.size(), text.size()};
    }

private:
    std::unique_ptr<char[]> data_;
    size_t capacity_;
    size_t size_ = 0;
};

// Everything a built tree owns. The deque never moves its nodes, and releasing the tree frees them
// one after another instead of recursing down (an archive may nest folders tens of thousands deep).
struct Tree {
    explicit Tree(size_t textCapacity) : text(textCapacity) {}

    TextStore text;                    // every node's path and every link target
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

size_t textCapacity(const std::vector<ArchiveItem>& items) {
    size_t capacity = 0;
    for (const ArchiveItem& item : items)
        capacity += item.path.size() + (item.symlink ? item.symlink->size() : 0);
    return capacity;
}

} // namespace

// A node's path is a prefix of the cleaned path of the item that created it, so each item's path is
// stored at most once and a deeply nested path costs memory in proportion to its length.
struct Node::Builder {
    explicit Builder(const std::vector<ArchiveItem>& items)
        : tree(std::make_shared<Tree>(textCapacity(items))), root(tree->nodes.emplace_back("", true)),
          index(items.size()) {}

    void add(const ArchiveItem& item) {
        TextStore& text = tree->text;
        const size_t start = text.size();
        bool created = false;
        Node* node = &root;
        size_t at = 0;
        std::string_view component = nextComponent(item.path, at);
        if (component.empty())
            return;
        while (!component.empty()) {
            const std::string_view following = nextComponent(item.path, at);
            const bool last = following.empty();
            if (text.size() > start)
                text.append("/");
            text.append(component);
            Node* child = index.find(node, component);
            if (!child) {
                child = create(node, text.view(start), last ? item.isDirectory : true);
                created = true;
            }
            if (!last)
                child->isDirectory_ = true;
            node = child;
            component = following;
        }
        if (!created) // every node existed: the path text is not needed
            text.truncate(start);
        apply(*node, item);
    }

    Node* create(Node* parent, std::string_view path, bool isDirectory) {
        Node& node = tree->nodes.emplace_back(path, isDirectory);
        node.parent_ = parent;
        ++parent->childCount_;
        index.insert(&node);
        return &node;
    }

    void apply(Node& node, const ArchiveItem& item) {
        if (item.isDirectory) {
            node.isDirectory_ = true;
        } else {
            node.isDirectory_ = node.childCount_ > 0;
            node.size_ = item.size;
            node.hasPacked_ = item.packed.has_value();
            node.packed_ = item.packed.value_or(0);
            node.isEncrypted_ = item.isEncrypted;
            node.hasSymlink_ = item.symlink.has_value();
            node.symlink_ = item.symlink ? tree->text.append(*item.symlink) : std::string_view();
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

    std::shared_ptr<const Node> finish() {
        index = ChildIndex(0); // no longer needed: free it before the children array is made
        linkChildren();
        root.computeTotals();
        return std::shared_ptr<const Node>(tree, &root);
    }

    std::shared_ptr<Tree> tree;
    Node& root;
    ChildIndex index;
};

std::shared_ptr<const Node> Node::build(const std::vector<ArchiveItem>& items) {
    Builder builder(items);
    for (const ArchiveItem& item : items)
        builder.add(item);
    return builder.finish();
}
