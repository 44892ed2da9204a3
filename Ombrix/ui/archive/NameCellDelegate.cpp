/*
 * Paints one table cell by hand, from left to right, and lets the style draw only the background
 * panel. Painting takes the row's values from the model's roles and moves the left edge of a
 * shrinking rectangle past each part, so earlier parts get the room first. The pictures come from
 * two caches that the const paint path fills on demand. Both belong to one device pixel ratio,
 * which the icon lookup sets, so it runs before the lock lookup.
 */
#include "archive/NameCellDelegate.h"

#include "archive/ArchiveTableModel.h"
#include "components/FileIcon.h"
#include "components/SymbolImage.h"
#include "components/TextStyle.h"
#include "components/Tint.h"

#include <QApplication>
#include <QPainter>

#include <cmath>

namespace {

// "Photo.JPG" gives "jpg" and "a.tar.gz" gives "gz"; names without a dot share the empty key.
QString iconKey(const QString& name, bool isDirectory) {
    if (isDirectory)
        return QStringLiteral("/");
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

} // namespace

NameCellDelegate::NameCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// The reference points into the hash, so use it before the next call, which may insert and move
// the entries.
const QPixmap& NameCellDelegate::icon(const QString& name, bool isDirectory,
                                      const QStyleOptionViewItem& option) const {
    const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : qApp->devicePixelRatio();
    // The stored ratio starts at 0, so the first call comes through here too. The lock is dropped
    // with the icons because it is drawn at the same ratio.
    if (ratio != devicePixelRatio_) {
        icons_.clear();
        lock_ = {};
        devicePixelRatio_ = ratio;
    }
    const QString key = iconKey(name, isDirectory);
    auto found = icons_.find(key);
    if (found == icons_.end())
        found = icons_.insert(key, FileIcon::pixmap(name, isDirectory, iconSize, option.palette, ratio));
    return *found;
}

const QPixmap& NameCellDelegate::lock(const QStyleOptionViewItem& option) const {
    if (lock_.isNull()) {
        // Integer arithmetic: a caption height of 15 gives a lock size of 11.
        const int size = QFontMetrics(textStyleFont(TextStyle::caption)).height() * 3 / 4;
        lock_ = symbolPixmap(QStringLiteral("lock.fill"), size, tintColor(Tint::secondary, option.palette),
                             devicePixelRatio_ > 0 ? devicePixelRatio_ : 1.0);
    }
    return lock_;
}

void NameCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    panel.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);

    const QString name = index.data(Qt::DisplayRole).toString();
    const bool isDirectory = index.data(ArchiveTableModel::IsDirectoryRole).toBool();
    const QString parentPath = index.data(ArchiveTableModel::ParentPathRole).toString();
    const QString linkTarget = index.data(ArchiveTableModel::LinkTargetRole).toString();
    const bool locked = index.data(ArchiveTableModel::LockedRole).toBool();

    painter->save();
    QRect area = option.rect.adjusted(4, 0, -4, 0);
    const QPixmap& picture = icon(name, isDirectory, option);
    // The icon column has a fixed width and the picture is centred in it, so names line up
    // whatever the picture's width.
    const int iconWidth = int(std::ceil(FileIcon::frameWidth(iconSize)));
    const QSizeF pictureSize = picture.deviceIndependentSize();
    painter->drawPixmap(QPointF(area.left() + (iconWidth - pictureSize.width()) / 2,
                                area.center().y() + 1 - pictureSize.height() / 2),
                        picture);
    area.setLeft(area.left() + iconWidth + spacing);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    const QColor textColour = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QFontMetrics metrics(option.font);
    painter->setFont(option.font);

    // Room for the lock is taken before any text is laid out, so a long name is cut rather than
    // the lock.
    if (locked) {
        const QPixmap& padlock = lock(option);
        const QSizeF lockSize = padlock.deviceIndependentSize();
        area.setRight(area.right() - int(lockSize.width()) - spacing);
    }
    // Draws nothing once the width is used up; an empty text adds no gap either.
    const auto drawText = [&](const QString& text, const QColor& colour, Qt::TextElideMode mode) {
        if (text.isEmpty() || area.width() <= 0)
            return;
        const QString shown = metrics.elidedText(text, mode, area.width());
        painter->setPen(colour);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        area.setLeft(area.left() + metrics.horizontalAdvance(shown) + spacing);
    };
    drawText(name, textColour, Qt::ElideMiddle);
    drawText(parentPath, selected ? textColour : tintColor(Tint::tertiary, palette), Qt::ElideMiddle);
    drawText(linkTarget, selected ? textColour : tintColor(Tint::secondary, palette), Qt::ElideRight);
    if (locked) {
        const QPixmap& padlock = lock(option);
        const QSizeF lockSize = padlock.deviceIndependentSize();
        // The lock follows the last text but stays within its reserved place. With a right edge of
        // 200, a lock 10 wide and spacing 6, the text area ends at 184 and the lock starts at 190
        // at most; after a name ending at 100 it starts at 106.
        painter->drawPixmap(QPointF(std::min(area.left(), area.right() + spacing),
                                    area.center().y() + 1 - lockSize.height() / 2),
                            padlock);
    }
    painter->restore();
}

QSize NameCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Rows are at least 15 + 6 = 21 high; a taller base hint is kept.
    size.setHeight(std::max(size.height(), int(iconSize) + 6));
    return size;
}
