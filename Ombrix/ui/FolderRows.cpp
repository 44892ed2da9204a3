/*
 * Holds a folder's children or its matches for a query and sorts them into lists of row indices,
 * leaving the nodes themselves in place. The constructor works out a collation key and a kind for
 * each node once; compare() and sorted() then look them up by the node's index, so nodes_,
 * nameKeys_ and kinds_ must keep the same order and length.
 */
#include "FolderRows.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace {

// The user's ordering of names. The C locale (an unset environment) compares code points only, which
// would neither ignore case nor compare numbers by value: English rules stand in for it.
QCollator naturalCollator() {
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator{locale};
    // Compares runs of digits by value, so "file2" comes before "file10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

template <typename T> int threeWay(const T& a, const T& b) {
    // Needs only "<" and avoids the overflow a subtraction could cause: 3 and 5 give -1.
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

RowSet::RowSet(NodeRef folder, QString query, std::vector<const Node*> nodes)
    : folder_(std::move(folder)), query_(std::move(query)), nodes_(std::move(nodes)) {
    const QCollator collator = naturalCollator();
    nameKeys_.reserve(nodes_.size());
    kinds_.reserve(nodes_.size());
    for (const Node* node : nodes_) {
        const std::string_view name = node->name();
        nameKeys_.push_back(collator.sortKey(QString::fromUtf8(name.data(), qsizetype(name.size()))));
        kinds_.push_back(node->kind());
    }
}

std::shared_ptr<const RowSet> RowSet::children(NodeRef folder) {
    // The children are read out before folder is moved into the new set, after which it can no
    // longer be used here.
    const auto children = folder->children();
    std::vector<const Node*> nodes(children.begin(), children.end());
    return std::shared_ptr<const RowSet>(new RowSet(std::move(folder), {}, std::move(nodes)));
}

std::shared_ptr<const RowSet> RowSet::matches(NodeRef folder, const QString& query) {
    std::vector<const Node*> nodes;
    folder->collectMatches(query.toStdString(), nodes);
    return std::shared_ptr<const RowSet>(new RowSet(std::move(folder), query, std::move(nodes)));
}

// Compares in ascending terms only; sorted() applies the direction.
int RowSet::compare(uint32_t a, uint32_t b, const SortKey& key) const {
    const Node& left = *nodes_[a];
    const Node& right = *nodes_[b];
    switch (key.column) {
    case ArchiveColumn::name: return nameKeys_[a].compare(nameKeys_[b]);
    case ArchiveColumn::size: return threeWay(left.size(), right.size());
    case ArchiveColumn::packed: return threeWay(left.packedSortKey(), right.packedSortKey());
    case ArchiveColumn::ratio: return 0;
    case ArchiveColumn::kind: return threeWay(kinds_[a], kinds_[b]);
    case ArchiveColumn::modified: return threeWay(left.modifiedSortKey(), right.modifiedSortKey());
    }
    return 0;
}

std::vector<uint32_t> RowSet::sorted(const SortOrder& order) const {
    std::vector<uint32_t> rows(nodes_.size());
    std::iota(rows.begin(), rows.end(), 0u);
    std::sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) {
        // The first key that tells the rows apart decides. With size descending, sizes 10 and 20
        // compare as -1, so 10 does not go first.
        for (const SortKey& key : order) {
            const int result = compare(a, b, key);
            if (result != 0)
                return key.ascending ? result < 0 : result > 0;
        }
        // Ties in every key fall back to the name, ascending whatever the keys say, then to the
        // path, because matches from different folders can share a name and std::sort keeps no
        // order among equals.
        const int byName = nameKeys_[a].compare(nameKeys_[b]);
        return byName != 0 ? byName < 0 : nodes_[a]->path() < nodes_[b]->path();
    });
    // Directories go first even in a descending sort. The partition must be stable to keep the
    // order just made: f1, d1, f2, d2 becomes d1, d2, f1, f2.
    std::stable_partition(rows.begin(), rows.end(), [&](uint32_t row) { return nodes_[row]->isDirectory(); });
    return rows;
}
