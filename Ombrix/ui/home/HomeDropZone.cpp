/*
 * Turns drags into a highlight and a signal. Entering with URLs sets the targeted flag, leaving or
 * dropping clears it, and a change of the flag schedules the repaint in which paintEvent picks the
 * frame's look. A drop then emits the paths its URLs convert to.
 */
#include "home/HomeDropZone.h"

#include "FileUrl.h"
#include "components/Tint.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace fs = std::filesystem;

HomeDropZone::HomeDropZone(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
}

void HomeDropZone::setTargeted(bool targeted) {
    if (targeted_ == targeted)
        return;
    targeted_ = targeted;
    update();
}

void HomeDropZone::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    QColor border = tintColor(Tint::secondary, palette());
    qreal width = 1.5;
    QPen pen;
    if (targeted_) {
        border = accent;
        width = 3;
    } else {
        // Replaces the tint's own opacity of 0.55; the two are not multiplied.
        border.setAlphaF(0.25f);
        // Dashes of 8 on and 6 off, in pixels (Qt counts dash lengths in pen widths).
        pen.setDashPattern({8 / width, 6 / width});
    }
    pen.setColor(border);
    pen.setWidthF(width);
    // The border lies inside the frame's edge.
    const QRectF frame = QRectF(rect()).adjusted(frameInset, frameInset, -frameInset, -frameInset);
    // A pen covers half its width on each side of its path. At width 3 the path moves in by 1.5,
    // to 21.5 pixels from the widget's edge, and the corner radius shrinks to 18.5, so the
    // border's outer edge follows the filled shape.
    const QRectF stroked = frame.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath shape;
    shape.addRoundedRect(frame, frameRadius, frameRadius);
    if (targeted_) {
        QColor fill = accent;
        fill.setAlphaF(0.06f);
        painter.fillPath(shape, fill);
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(stroked, frameRadius - width / 2, frameRadius - width / 2);
}

void HomeDropZone::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    setTargeted(true);
}

void HomeDropZone::dragLeaveEvent(QDragLeaveEvent*) {
    setTargeted(false);
}

void HomeDropZone::dropEvent(QDropEvent* event) {
    // A drop arrives instead of a leave event, so the highlight has to end here as well.
    setTargeted(false);
    std::vector<fs::path> files;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (fs::path file = Platform::pathFromFileUrl(url); !file.empty())
            files.push_back(std::move(file));
    }
    event->acceptProposedAction();
    // Emitted even when no URL gave a path, so receivers must cope with an empty list.
    emit filesDropped(files);
}
