#pragma once

#include "Node.h"

#include <memory>
#include <vector>

// A node that keeps its whole tree alive: it shares the ownership of the tree's root (the aliasing
// constructor of std::shared_ptr). A session replaces its tree on every reload; a NodeRef held by a
// window, a sheet or a running command stays valid all the same.
using NodeRef = std::shared_ptr<const Node>;
using NodeRefs = std::vector<NodeRef>;

// `node` (a node of the tree owned by `root`, or the root itself) held together with its tree.
inline NodeRef nodeRef(const std::shared_ptr<const Node>& root, const Node* node) {
    return NodeRef(root, node);
}
