/*
 * Paints two named symbols, a padlock and a page with a padlock on it, into a transparent pixmap.
 * The page reuses the padlock drawing in a smaller box. Measures are fractions of the box, so the
 * shapes scale with the requested size.
 */
#include "SystemSymbols.h"

#include <QPainter>
#include <QPainterPath>

namespace SystemSymbols {

namespace {

// A closed padlock in `box`: a shackle (an arch drawn with a pen) over a filled, rounded body.
void drawPadlock(QPainter& painter, const QRectF& box, const QColor& color) {
    const qreal w = box.width();
    const qreal h = box.height();
    const qreal stroke = w * 0.12;
    const QRectF body(box.left() + w * 0.1, box.top() + h * 0.44, w * 0.8, h * 0.56);
    // Inset by half the stroke, so the pen's outer edge stays within the box: in a box 100 wide
    // the stroke is 12, the arch runs from 30 to 70 and the ink from 24 to 76.
    const QRectF arch(box.left() + w * 0.24 + stroke / 2, box.top() + stroke / 2, w * 0.52 - stroke,
                      h * 0.62);
    QPainterPath shackle;
    shackle.moveTo(arch.left(), body.top());
    shackle.lineTo(arch.left(), arch.center().y());
    // Starts at the left end; the negative sweep runs clockwise over the top to the right end.
    shackle.arcTo(arch, 180, -180);
    shackle.lineTo(arch.right(), body.top());
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shackle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(body, w * 0.1, w * 0.1);
}

// A page outline with a folded corner and a padlock on it.
void drawLockedDocument(QPainter& painter, const QRectF& box, const QColor& color) {
    const qreal w = box.width();
    // Below a width of 20 the fraction would fall under one pixel, so the line is held at 1.
    const qreal stroke = std::max<qreal>(1, w * 0.05);
    const QRectF page = box.adjusted(w * 0.16 + stroke / 2, stroke / 2, -w * 0.16 - stroke / 2, -stroke / 2);
    const qreal fold = page.width() * 0.3;
    QPainterPath outline;
    outline.moveTo(page.topLeft());
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.bottomRight());
    outline.lineTo(page.bottomLeft());
    outline.closeSubpath();
    // A second subpath adds the crease, closing the triangle that the cut corner leaves open.
    outline.moveTo(page.right() - fold, page.top());
    outline.lineTo(page.right() - fold, page.top() + fold);
    outline.lineTo(page.right(), page.top() + fold);
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    const qreal lock = page.width() * 0.5;
    drawPadlock(painter, QRectF(page.center().x() - lock / 2, page.top() + page.height() * 0.42, lock, lock),
                color);
}

} // namespace

QPixmap pixmap(const QString& name, int pixelSize, const QColor& color, double devicePixelRatio) {
    // An unknown name gives a null pixmap.
    const bool document = name == QLatin1String("lock.doc");
    if (!document && name != QLatin1String("lock.fill"))
        return {};
    const int devicePixels = qRound(pixelSize * devicePixelRatio);
    QPixmap symbol(devicePixels, devicePixels);
    symbol.fill(Qt::transparent);
    QPainter painter(&symbol);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, devicePixels, devicePixels);
    if (document)
        drawLockedDocument(painter, box, color);
    else
        drawPadlock(painter, box, color);
    painter.end();
    // Set only after painting: the box is in device pixels, and a ratio set earlier would make the
    // painter scale it again. A size of 40 at ratio 1.5 is painted as 60 pixels and shown as 40.
    symbol.setDevicePixelRatio(devicePixelRatio);
    return symbol;
}

} // namespace SystemSymbols
