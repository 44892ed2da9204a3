#pragma once

#include "NodeRef.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The columns of the archive table, left to right.
enum class ArchiveColumn { name, size, packed, ratio, kind, modified };
inline constexpr int archiveColumnCount = 6;

// Whether the table can be sorted by `column` (every column but the ratio).
inline bool isSortable(ArchiveColumn column) {
    return column != ArchiveColumn::ratio;
}

// One key of the table's sort order.
struct SortKey {
    ArchiveColumn column = ArchiveColumn::name;
    bool ascending = true;
    bool operator==(const SortKey&) const = default;
};
// The first key decides, later keys break ties.
using SortOrder = std::vector<SortKey>;

// The nodes of one table (a folder's children or the matches of a search below a folder) with their
// sort keys, computed once: each node's rank in the natural, case-insensitive name order of the user's
// locale ("file2" before "file10") and the rank of its kind text. Sorting then compares integers only.
// Immutable once made, so it may be read from any thread; it keeps its tree alive.
class RowSet {
public:
    // The direct children of `folder`.
    static std::shared_ptr<const RowSet> children(NodeRef folder);
    // Every node below `folder` (not `folder` itself) whose name contains `query`, ignoring case.
    static std::shared_ptr<const RowSet> matches(NodeRef folder, const QString& query);

    const NodeRef& folder() const { return folder_; }
    const QString& query() const { return query_; } // empty for a folder's children
    size_t size() const { return nodes_.size(); }
    const Node* node(size_t index) const { return nodes_[index]; }

    // The order of the rows under `order`: indexes into this set, sorted by the keys in turn, ties
    // broken by name, then every folder moved before every file (whatever the column or direction).
    std::vector<uint32_t> sorted(const SortOrder& order) const;

private:
    RowSet(NodeRef folder, QString query, std::vector<const Node*> nodes);
    void rankNames();
    void rankKinds();
    int64_t key(uint32_t index, ArchiveColumn column) const;

    NodeRef folder_;
    QString query_;
    std::vector<const Node*> nodes_; // not owned: nodes of folder_'s tree
    std::vector<uint32_t> nameRanks_;
    std::vector<uint32_t> kindRanks_;
};

// A table's rows: the set and the order they are shown in.
struct FolderRows {
    std::shared_ptr<const RowSet> set;
    std::vector<uint32_t> order;

    size_t size() const { return order.size(); }
    const Node* node(size_t row) const { return set->node(order[row]); }
};
