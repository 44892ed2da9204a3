/*
 * Serves the nodes of one folder or search to the view by row number. setRows() swaps in a new set
 * of rows within a model reset. After that data() finds the node of a row and either reads a
 * property straight from it or takes a formatted string from texts(), which fills a cache on
 * demand. The cache is keyed by the row number alone, so its content holds just for the current
 * rows.
 */
#include "archive/ArchiveTableModel.h"

#include "ByteFormatter.h"
#include "DateText.h"
#include "DisplayText.h"
#include "components/Tint.h"

#include <QApplication>
#include <QPalette>

namespace {

// Rows whose texts are kept; far more than a screen shows, far fewer than a large folder holds.
constexpr qsizetype maximumCachedRows = 4096;

// The length is passed along because a string_view need not end in a zero byte.
QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

ArchiveTableModel::ArchiveTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ArchiveTableModel::setRows(FolderRows rows, bool showParents) {
    beginResetModel();
    rows_ = std::move(rows);
    showParents_ = showParents;
    // Must happen before endResetModel(), which makes views ask again: they would otherwise get
    // the former rows' texts under the same row numbers.
    texts_.clear();
    endResetModel();
}

// Compares the paths row by row, so the cost grows with the folder's size; the first match wins.
int ArchiveTableModel::rowOf(std::string_view path) const {
    for (size_t row = 0; row < rows_.size(); ++row) {
        if (rows_.node(row)->path() == path)
            return int(row);
    }
    return -1;
}

int ArchiveTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row of this flat list and has no children. Without a set of rows the
    // count is 0, which also makes data() return before it looks up a node.
    return parent.isValid() || !rows_.set ? 0 : int(rows_.size());
}

int ArchiveTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : archiveColumnCount;
}

// The reference points into the hash and holds only until the next insert or clear, so callers
// must copy what they need at once, as data() does.
const ArchiveTableModel::RowTexts& ArchiveTableModel::texts(int row) const {
    if (const auto found = texts_.constFind(row); found != texts_.cend())
        return *found;
    // A full cache is emptied as a whole, and rows still on screen are formatted again when next
    // drawn. Clearing before the insert keeps the cache at 4096 rows or fewer.
    if (texts_.size() >= maximumCachedRows)
        texts_.clear();
    const Node& node = *this->node(row);
    const auto& bytes = Platform::byteFormatter();
    const auto packed = node.packed();
    RowTexts texts;
    texts[int(ArchiveColumn::name)] = fromUtf8(node.name());
    texts[int(ArchiveColumn::size)] = bytes.string(node.size());
    // An entry without a packed size gets an empty cell, which keeps it apart from one that packs
    // to zero bytes.
    texts[int(ArchiveColumn::packed)] = packed ? bytes.string(*packed) : QString();
    texts[int(ArchiveColumn::ratio)] = QString::fromStdString(ratioText(node.size(), packed));
    texts[int(ArchiveColumn::kind)] = QString::fromStdString(node.kind());
    texts[int(ArchiveColumn::modified)] = Platform::dateText(node.modified());
    return *texts_.insert(row, std::move(texts));
}

QVariant ArchiveTableModel::data(const QModelIndex& index, int role) const {
    // The row check also turns away an index kept from a longer set of rows.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto column = ArchiveColumn(index.column());
    const Node& node = *this->node(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return texts(index.row())[index.column()];
    case Qt::TextAlignmentRole:
        if (column == ArchiveColumn::size || column == ArchiveColumn::packed ||
            column == ArchiveColumn::ratio)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (column != ArchiveColumn::name)
            return tintColor(Tint::secondary, QApplication::palette());
        // An empty value leaves the name in the view's own text colour, while the other columns
        // are toned down.
        return {};
    case ParentPathRole: {
        const Node* parent = node.parent();
        // Empty outside a search, and also for a node whose parent is missing or has an empty
        // path.
        return showParents_ && parent && !parent->path().empty() ? fromUtf8(parent->path()) : QString();
    }
    case LinkTargetRole: {
        const auto target = node.symlink();
        return target ? QStringLiteral("→ ") + fromUtf8(*target) : QString();
    }
    case LockedRole:
        // A directory gets no lock even when its node reports encryption.
        return node.isEncrypted() && !node.isDirectory();
    case IsDirectoryRole:
        return node.isDirectory();
    case PathRole:
        return fromUtf8(node.path());
    default:
        return {};
    }
}

QVariant ArchiveTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= archiveColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return columnTitle(ArchiveColumn(section));
    return {};
}

Qt::ItemFlags ArchiveTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The last flag tells the tree view that it need not ask rows for children.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QString ArchiveTableModel::columnTitle(ArchiveColumn column) {
    switch (column) {
    case ArchiveColumn::name:
        return tr("Name");
    case ArchiveColumn::size:
        return tr("Size");
    case ArchiveColumn::packed:
        return tr("Packed");
    case ArchiveColumn::ratio:
        return tr("Ratio");
    case ArchiveColumn::kind:
        return tr("Kind");
    case ArchiveColumn::modified:
        return tr("Date Modified");
    }
    // Reached only by a value outside the enumeration; without a default case, compilers can warn
    // when a new column lacks a title.
    return {};
}
