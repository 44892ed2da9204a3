/*
 * Paints one list row straight from the model's roles, with no child widgets. paint() draws the
 * style's row background, then lets NoteRole choose between a line of plain text and an entry. An
 * entry is laid out from both ends: icon and indent fix the name's left edge, the size text and
 * lock fix its right edge, and the name is elided to fit between them. The constants above the
 * methods are shared by painting and sizeHint(), so row height and icon placement have to change
 * together.
 */
#include "PeekRowDelegate.h"

#include "PeekRowsModel.h"
#include "PeekStyle.h"
#include "SystemSymbols.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>

namespace {

constexpr int iconSize = 16;
constexpr int spacing = 8;
constexpr int minimumGapBeforeSize = 12;
constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 4;

void drawBackground(QPainter* painter, const QStyleOptionViewItem& option) {
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, painter, widget);
}

} // namespace

void PeekRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    // The paint methods change the painter's font and pen; save and restore keep those from
    // leaking into whatever is drawn next.
    painter->save();
    drawBackground(painter, option);
    if (index.data(PeekRowsModel::NoteRole).toBool())
        paintNote(painter, option, index);
    else
        paintEntry(painter, option, index);
    painter->restore();
}

void PeekRowDelegate::paintEntry(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // An entry one level down has an indent of 16, so its content starts 8 + 16 = 24 from the
    // row's left edge.
    const QRect area = option.rect.adjusted(horizontalPadding + index.data(PeekRowsModel::IndentRole).toInt(),
                                            0, -horizontalPadding, 0);
    const int centreY = area.center().y();
    int x = area.left();

    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    // QRect::center() rounds down: a row 24 high starting at 0 has its centre at 11, and the + 1
    // puts the icon on 4 to 19, with 4 free above and below.
    icon.paint(painter, QRect(x, centreY - iconSize / 2 + 1, iconSize, iconSize));
    x += iconSize + spacing;

    // The size is right-aligned; the name gets what is left after the lock and the gap.
    const QString sizeText = index.data(PeekRowsModel::SizeTextRole).toString();
    const QFont sizeFont = PeekStyle::callout();
    const int sizeWidth = sizeText.isEmpty() ? 0 : QFontMetrics(sizeFont).horizontalAdvance(sizeText);
    const bool encrypted = index.data(PeekRowsModel::EncryptedRole).toBool();
    // The padlock stands as tall as the name's letters, so that it reads as a symbol of the text line.
    const int lockSize = option.fontMetrics.ascent();
    // With a right edge of 300, a size 50 wide and a lock of 12, the name must end by 300 - 50 -
    // 12 - 20 = 218. The gap is kept even when there is no size.
    const int nameRight =
        area.right() - sizeWidth - minimumGapBeforeSize - (encrypted ? lockSize + spacing : 0);

    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::Text));
    // A deep indent or a narrow row can put nameRight left of x, hence the clamp to 0.
    const QString name = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                       Qt::ElideMiddle, std::max(0, nameRight - x));
    // As wide as the elided text rather than the free space, because the lock is placed from this
    // rectangle's right edge and so follows the name directly.
    const QRect nameRect(x, area.top(), option.fontMetrics.horizontalAdvance(name), area.height());
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);

    if (encrypted) {
        const QPixmap lock =
            SystemSymbols::pixmap(QStringLiteral("lock.fill"), lockSize, PeekStyle::secondary(option.palette),
                                  painter->device()->devicePixelRatioF());
        painter->drawPixmap(nameRect.right() + spacing, centreY - lockSize / 2, lock);
    }
    if (!sizeText.isEmpty()) {
        painter->setFont(sizeFont);
        painter->setPen(PeekStyle::secondary(option.palette));
        painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, sizeText);
    }
}

void PeekRowDelegate::paintNote(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const QRect area = option.rect.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    painter->setFont(PeekStyle::callout());
    painter->setPen(PeekStyle::secondary(option.palette));
    const QString note = painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(),
                                                           Qt::ElideRight, area.width());
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, note);
}

QSize PeekRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The width is left at 0, since painting elides to the rectangle it is given. A font 15 high
    // gives max(16, 15) + 8 = 24.
    return {0, std::max(iconSize, option.fontMetrics.height()) + 2 * verticalPadding};
}
