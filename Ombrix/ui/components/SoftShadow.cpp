#include "components/SoftShadow.h"

#include <QPainter>

void paintSoftShadow(QPainter& painter, const QRectF& shape, qreal cornerRadius, QColor color, qreal radius,
                     QPointF offset) {
    // Nested rounded rectangles, each faint, add up to a shadow densest at the shape's edge.
    constexpr int rings = 10;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Rings add up: n rings of alpha a give about n * a at the edge; the outer ones stay faint.
    const float ringAlpha = color.alphaF() / rings;
    for (int ring = rings; ring >= 1; --ring) {
        const qreal grow = radius * ring / rings;
        color.setAlphaF(ringAlpha * float(rings - ring + 1) / rings * 2.0f);
        painter.setBrush(color);
        painter.drawRoundedRect(shape.translated(offset).adjusted(-grow, -grow, grow, grow),
                                cornerRadius + grow, cornerRadius + grow);
    }
    painter.restore();
}
