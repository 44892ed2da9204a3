#pragma once

#include <QStyledItemDelegate>

// Draws a row of PeekRowsModel: indented icon (16 points), name shortened in the middle, the lock
// symbol of an encrypted entry, at least 12 points of space, then the size on the right. The
// notes after the entries are drawn as lines of secondary text.
class PeekRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintEntry(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintNote(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};
