#pragma once

#include "archive/FolderRows.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>

#include <array>

// The archive table's item model: the rows of one folder or search over the session's immutable
// tree, in the order they were sorted in (the model never sorts itself). Cell texts are made the first
// time a row is drawn and kept (a bounded cache), so painting allocates nothing for rows already seen.
// Everything from the archive is plain text.
class ArchiveTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Extra data of the name cell, for its delegate.
    enum Role {
        ParentPathRole = Qt::UserRole + 1, // QString: the parent's path during a search, else empty
        LinkTargetRole,                    // QString: "→ " and the link's target, empty for no link
        LockedRole,                        // bool: an encrypted file
        IsDirectoryRole,                   // bool
        PathRole,                          // QString: the node's archive path
    };

    explicit ArchiveTableModel(QObject* parent = nullptr);

    // Shows `rows`; `showParents` adds each node's parent path to its name cell (search results).
    void setRows(FolderRows rows, bool showParents);
    const FolderRows& rows() const { return rows_; }
    const Node* node(int row) const { return rows_.node(size_t(row)); }
    // The row showing `path`, or -1.
    int rowOf(std::string_view path) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    static QString columnTitle(ArchiveColumn column);

private:
    // The shown texts of one row, one per column.
    using RowTexts = std::array<QString, archiveColumnCount>;
    const RowTexts& texts(int row) const;

    FolderRows rows_;
    bool showParents_ = false;
    mutable QHash<int, RowTexts> texts_;
};
