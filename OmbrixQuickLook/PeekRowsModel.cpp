/*
 * Presents a finished listing as a flat list whose rows are the entries followed by zero to two
 * notes. The notes are fixed in the constructor, while entries are read through the reference on
 * every call, so the listing has to be complete before the model is built and stay unchanged
 * afterwards. data() splits on the entry count: lower rows go to entryData(), the rest index the
 * notes.
 */
#include "PeekRowsModel.h"

#include "ByteCountFormatter.h"
#include "PeekEntryPath.h"
#include "PeekListing.h"
#include "WorkspaceIcons.h"

#include <algorithm>

namespace {

constexpr int indentPerLevel = 16;

} // namespace

PeekRowsModel::PeekRowsModel(const PeekListing& listing, const ByteCountFormatter& sizeFormatter,
                             QObject* parent)
    : QAbstractListModel(parent), listing_(listing), sizeFormatter_(sizeFormatter) {
    // Both flags can be set on one listing; the damage note then comes first.
    if (listing_.damaged)
        notes_.append(damageNote());
    if (listing_.truncated)
        notes_.append(truncationNote(std::min(listing_.entries.size(), PeekListing::entryLimit)));
}

QString PeekRowsModel::truncationNote(qsizetype listed) {
    if (listed == 0) // the read stopped within the first header, one too large to preview
        return tr("The preview stopped before the first item. Open in Ombrix to see everything.");
    if (listed == 1)
        return tr("Showing the first item. Open in Ombrix to see everything.");
    return tr("Showing the first %1 items. Open in Ombrix to see everything.").arg(listed);
}

QString PeekRowsModel::damageNote() {
    return tr("The archive is damaged or incomplete: the list stops here.");
}

int PeekRowsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return static_cast<int>(listing_.entries.size() + notes_.size());
}

QVariant PeekRowsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const qsizetype row = index.row();
    // With 3 entries, row 3 is the first note, at index 3 - 3 = 0.
    if (row < listing_.entries.size())
        return entryData(row, role);
    switch (role) {
    case Qt::DisplayRole:
        return notes_.at(row - listing_.entries.size());
    case NoteRole:
        return true;
    default:
        return {};
    }
}

QVariant PeekRowsModel::entryData(qsizetype row, int role) const {
    const PeekEntry& entry = listing_.entries.at(row);
    switch (role) {
    case Qt::DisplayRole:
        return lastPathComponent(entry.path);
    case Qt::DecorationRole:
        return entry.isDirectory ? WorkspaceIcons::folder()
                                 : WorkspaceIcons::forFileName(lastPathComponent(entry.path));
    case IndentRole:
        // A top-level path has depth 1 and gets no indent; depth 3 gives 16 * 2 = 32.
        return static_cast<int>(indentPerLevel * (pathDepth(entry.path) - 1));
    case SizeTextRole:
        // A size of 0 is a known size and is shown; only a negative one counts as unknown.
        return !entry.isDirectory && entry.size >= 0 ? sizeFormatter_.string(entry.size) : QString();
    case EncryptedRole:
        return entry.isEncrypted;
    case NoteRole:
        return false;
    default:
        return {};
    }
}

Qt::ItemFlags PeekRowsModel::flags(const QModelIndex& index) const {
    // Leaving out Qt::ItemIsSelectable is what keeps rows from being selected.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}
