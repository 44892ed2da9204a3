#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

// Paints the soft shadow that a rounded rectangle floating over the window casts: `color` at the
// shape's edge (moved by `offset`), fading out over `radius` pixels around it. Painted by hand, so that
// the widget stays free for an opacity effect; the shape itself is expected to be painted over it.
void paintSoftShadow(QPainter& painter, const QRectF& shape, qreal cornerRadius, QColor color, qreal radius,
                     QPointF offset = {});
