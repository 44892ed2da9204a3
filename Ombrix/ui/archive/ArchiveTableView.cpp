/*
 * Configures a tree view as a flat list of whole rows and turns drags and context menu requests
 * into signals instead of handling them. selectedRows() reduces the selection's ranges to plain
 * row numbers, which the context menu uses too.
 */
#include "archive/ArchiveTableView.h"

#include <QContextMenuEvent>
#include <QHeaderView>

#include <algorithm>

ArchiveTableView::ArchiveTableView(QWidget* parent) : QTreeView(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setStretchLastSection(true);
}

// Does not call the base class, so Qt starts no drag of its own; whoever receives the signal has
// to run it.
void ArchiveTableView::startDrag(Qt::DropActions) {
    if (selectionModel() && selectionModel()->hasSelection())
        emit dragRequested();
}

void ArchiveTableView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index =
        indexAt(event->pos()); // viewport coordinates, as the scroll area passes them on
    QList<int> rows;
    // With rows 2 and 5 selected, a click on 5 gives both, and a click on 7 gives 7 alone.
    if (index.isValid()) {
        // The click applies to the whole selection when it hits a selected row, else to its row alone.
        if (selectionModel()->isRowSelected(index.row(), {}))
            rows = selectedRows(*this);
        else
            rows = {index.row()};
    }
    emit contextMenuRequested(rows, event->globalPos());
}

QList<int> selectedRows(const QAbstractItemView& view) {
    QList<int> rows;
    if (!view.selectionModel())
        return rows;
    for (const QItemSelectionRange& range : view.selectionModel()->selection()) {
        // Ranges cover columns as well; counting just those that begin at column 0 leaves out
        // partial ranges without the first column.
        if (range.left() != 0)
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    // Ranges need not come in row order: 5 to 6 followed by 2 to 3 becomes 2, 3, 5, 6. unique()
    // drops only neighbouring duplicates, so the sort must come first.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}
