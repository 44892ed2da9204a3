/*
 * Paints the drop frame and its label, both in the palette's highlight colour so they follow the
 * theme. The widget takes no mouse events and paints no background, so what lies below stays
 * usable and visible.
 */
#include "archive/DropOverlay.h"

#include "components/TextStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal inset = 6;
constexpr qreal cornerRadius = 12;
constexpr qreal lineWidth = 3;
constexpr qreal fillOpacity = 0.06;

} // namespace

DropOverlay::DropOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFont(textStyleFont(TextStyle::title2, QFont::DemiBold));
}

void DropOverlay::setText(const QString& text) {
    text_ = text;
    update();
}

void DropOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    // The stroke lies inside the frame: inset by half its width.
    const QRectF frame = QRectF(rect()).adjusted(inset + lineWidth / 2, inset + lineWidth / 2,
                                                 -inset - lineWidth / 2, -inset - lineWidth / 2);
    // A copy takes the alpha, so the border and text drawn from `accent` stay opaque.
    QColor fill = accent;
    fill.setAlphaF(fillOpacity);
    painter.setBrush(fill);
    painter.setPen(QPen(accent, lineWidth));
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
    painter.setPen(accent);
    // At a widget width of 400 the frame is 385 wide, which leaves the text 361 pixels.
    const QString shown = fontMetrics().elidedText(text_, Qt::ElideMiddle, int(frame.width()) - 24);
    painter.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, shown);
}
