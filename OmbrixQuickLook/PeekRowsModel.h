#pragma once

#include <QAbstractListModel>
#include <QStringList>

class ByteCountFormatter;
struct PeekListing;

// The rows of the preview's list: one per entry of the listing, in its order, then a note where the
// list stops early: the damage note for a damaged archive, the truncation note at the entry limit.
// Read-only; nothing is selectable.
class PeekRowsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IndentRole = Qt::UserRole + 1, // int: leading padding in points, 16 per level below the top
        SizeTextRole,                  // QString: the file's size, "" for folders and unknown sizes
        EncryptedRole,                 // bool: the entry shows the lock symbol
        NoteRole,                      // bool: the row is a note, not an entry
    };

    // Keeps references: `listing` and `sizeFormatter` must outlive the model (the view owns all three).
    PeekRowsModel(const PeekListing& listing, const ByteCountFormatter& sizeFormatter, QObject* parent);

    // "Showing the first 2000 items. Open in Ombrix to see everything.", with the number of entries
    // listed, which is the entry limit unless the list ended early for another reason; its own text
    // when nothing was listed.
    static QString truncationNote(qsizetype listed);
    // "The archive is damaged or incomplete: the list stops here."
    static QString damageNote();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QVariant entryData(qsizetype row, int role) const;

    const PeekListing& listing_;              // not owned
    const ByteCountFormatter& sizeFormatter_; // not owned
    QStringList notes_;                       // the rows after the entries
};
