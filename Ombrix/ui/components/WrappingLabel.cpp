#include "components/WrappingLabel.h"

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

QSize WrappingLabel::sizeHint() const {
    // Measured as QLabel lays its text out, so that this width never wraps it.
    const QMargins margins = contentsMargins();
    const int extra = 2 * margin() + margins.left() + margins.right();
    const QRect unbounded(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const int width = fontMetrics().boundingRect(unbounded, Qt::AlignLeft, text()).width() + extra;
    return {width, heightForWidth(width)};
}
