#pragma once

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

// Draws the archive table's name cell: the file icon, the name (cut in the middle when too long), the
// parent folder of a search result in the tertiary style, "→ " and a link's target in the secondary
// style, and a lock after an encrypted file. Icons are drawn once per extension and kept.
class NameCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr qreal iconSize = 15;
    static constexpr int spacing = 6;

    explicit NameCellDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const QPixmap& icon(const QString& name, bool isDirectory, const QStyleOptionViewItem& option) const;
    const QPixmap& lock(const QStyleOptionViewItem& option) const;

    mutable QHash<QString, QPixmap> icons_; // by lower-cased extension; "/" for folders
    mutable QPixmap lock_;
    mutable qreal devicePixelRatio_ = 0;
};
