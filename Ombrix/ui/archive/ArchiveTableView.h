#pragma once

#include <QTreeView>

// The archive table's view: a flat, multi-selection list with fixed row heights whose rows can be
// dragged out. It leaves what a drag, a context menu or an activation does to the window.
class ArchiveTableView : public QTreeView {
    Q_OBJECT
public:
    explicit ArchiveTableView(QWidget* parent = nullptr);

signals:
    // The user started dragging the selected rows.
    void dragRequested();
    // A context menu was asked for at `globalPosition` over `rows` (empty: beside the rows).
    void contextMenuRequested(const QList<int>& rows, const QPoint& globalPosition);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// The selected rows of `view`, ascending.
QList<int> selectedRows(const QAbstractItemView& view);
