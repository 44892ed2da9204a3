#include "archive/FolderRows.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QtConcurrent>

#include <algorithm>
#include <map>
#include <numeric>

namespace {

// Tables with more rows than this make their name keys on several threads.
constexpr size_t parallelKeysAbove = 20000;
constexpr size_t keysPerTask = 8192;

// The user's ordering of names. The C locale (an unset environment) compares code points only, which
// would neither ignore case nor compare numbers by value: English rules stand in for it.
QCollator naturalCollator() {
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator{locale};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// The collation keys of the nodes' names, made in chunks on the thread pool for large tables.
std::vector<QCollatorSortKey> nameKeys(const std::vector<const Node*>& nodes) {
    std::vector<std::optional<QCollatorSortKey>> keys(nodes.size());
    const auto makeKeys = [&](size_t begin) {
        const QCollator collator = naturalCollator();
        const size_t end = std::min(begin + keysPerTask, nodes.size());
        for (size_t index = begin; index < end; ++index) {
            const std::string_view name = nodes[index]->name();
            keys[index] = collator.sortKey(QString::fromUtf8(name.data(), qsizetype(name.size())));
        }
    };
    std::vector<size_t> chunks;
    for (size_t begin = 0; begin < nodes.size(); begin += keysPerTask)
        chunks.push_back(begin);
    if (nodes.size() > parallelKeysAbove)
        QtConcurrent::blockingMap(chunks, makeKeys);
    else
        std::for_each(chunks.begin(), chunks.end(), makeKeys);
    std::vector<QCollatorSortKey> made;
    made.reserve(nodes.size());
    for (auto& key : keys)
        made.push_back(std::move(*key));
    return made;
}

} // namespace

RowSet::RowSet(NodeRef folder, QString query, std::vector<const Node*> nodes)
    : folder_(std::move(folder)), query_(std::move(query)), nodes_(std::move(nodes)) {
    rankNames();
    rankKinds();
}

// Ranks the names in natural order; equal names (a search finds the same name in several folders)
// are ranked by path, so that every order is total.
void RowSet::rankNames() {
    std::vector<uint32_t> byName(nodes_.size());
    std::iota(byName.begin(), byName.end(), 0u);
    {
        const std::vector<QCollatorSortKey> keys = nameKeys(nodes_);
        std::sort(byName.begin(), byName.end(), [&](uint32_t a, uint32_t b) {
            const int order = keys[a].compare(keys[b]);
            return order != 0 ? order < 0 : nodes_[a]->path() < nodes_[b]->path();
        });
    }
    nameRanks_.resize(nodes_.size());
    for (uint32_t rank = 0; rank < byName.size(); ++rank)
        nameRanks_[byName[rank]] = rank;
}

// Ranks the kind texts in plain text order.
void RowSet::rankKinds() {
    std::map<std::string, uint32_t> ranks;
    std::vector<std::map<std::string, uint32_t>::iterator> kindOf;
    kindOf.reserve(nodes_.size());
    for (const Node* node : nodes_)
        kindOf.push_back(ranks.try_emplace(node->kind(), 0).first);
    uint32_t rank = 0;
    for (auto& [kind, value] : ranks)
        value = rank++;
    kindRanks_.reserve(nodes_.size());
    for (const auto& kind : kindOf)
        kindRanks_.push_back(kind->second);
}

std::shared_ptr<const RowSet> RowSet::children(NodeRef folder) {
    const auto children = folder->children();
    std::vector<const Node*> nodes(children.begin(), children.end());
    return std::shared_ptr<const RowSet>(new RowSet(std::move(folder), {}, std::move(nodes)));
}

std::shared_ptr<const RowSet> RowSet::matches(NodeRef folder, const QString& query) {
    std::vector<const Node*> nodes;
    folder->collectMatches(query.toStdString(), nodes);
    return std::shared_ptr<const RowSet>(new RowSet(std::move(folder), query, std::move(nodes)));
}

int64_t RowSet::key(uint32_t index, ArchiveColumn column) const {
    const Node& node = *nodes_[index];
    switch (column) {
    case ArchiveColumn::name:
        return nameRanks_[index];
    case ArchiveColumn::size:
        return node.size();
    case ArchiveColumn::packed:
        return node.packedSortKey();
    case ArchiveColumn::ratio:
        return 0;
    case ArchiveColumn::kind:
        return kindRanks_[index];
    case ArchiveColumn::modified:
        return node.modifiedSortKey().time_since_epoch().count();
    }
    return 0;
}

std::vector<uint32_t> RowSet::sorted(const SortOrder& order) const {
    // Each row's keys side by side: folders first, then the sort keys (inverted for a descending one,
    // ~x reverses the order of signed integers without overflow), then the name rank as the last tie
    // breaker. Sorting compares these integers only.
    std::vector<SortKey> keys;
    for (const SortKey& key : order) {
        if (isSortable(key.column))
            keys.push_back(key);
    }
    const size_t width = keys.size() + 2;
    std::vector<int64_t> table(nodes_.size() * width);
    for (uint32_t index = 0; index < nodes_.size(); ++index) {
        int64_t* row = &table[index * width];
        row[0] = nodes_[index]->isDirectory() ? 0 : 1;
        for (size_t k = 0; k < keys.size(); ++k) {
            const int64_t value = key(index, keys[k].column);
            row[k + 1] = keys[k].ascending ? value : ~value;
        }
        row[width - 1] = nameRanks_[index];
    }
    std::vector<uint32_t> rows(nodes_.size());
    std::iota(rows.begin(), rows.end(), 0u);
    std::sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) {
        const int64_t* left = &table[a * width];
        const int64_t* right = &table[b * width];
        return std::lexicographical_compare(left, left + width, right, right + width);
    });
    return rows;
}
