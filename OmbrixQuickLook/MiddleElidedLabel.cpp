/*
 * Paints a shortened copy of the label's text, worked out anew at each paint from the current
 * width and font, so resizing needs no bookkeeping.
 */
#include "MiddleElidedLabel.h"

#include <QPainter>
#include <QStyle>

MiddleElidedLabel::MiddleElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
}

// QLabel's own minimum width would stop a layout from making the label narrower than its text.
QSize MiddleElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void MiddleElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}
