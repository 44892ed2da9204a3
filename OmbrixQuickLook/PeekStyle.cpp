/*
 * Derives the preview's fonts and colours afresh on each call from the application font and the
 * palette passed in, keeping no state: text styles share one scaling step, faded colours one alpha
 * step.
 */
#include "PeekStyle.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace PeekStyle {

namespace {

// Sizes relative to a body text of 13 points: headline 13 bold, subheadline 11, callout 12, caption 10.
QFont scaled(double bodyPoints, QFont::Weight weight = QFont::Normal) {
    QFont font = QApplication::font();
    // With an application font of 26 points, caption gives 26 * 10 / 13 = 20.
    font.setPointSizeF(font.pointSizeF() * bodyPoints / 13.0);
    font.setWeight(weight);
    return font;
}

QColor faded(const QPalette& palette, double opacity) {
    QColor color = palette.color(QPalette::WindowText);
    // Replaces the palette colour's own alpha; it does not multiply it.
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

} // namespace

QFont headline() {
    return scaled(13, QFont::Bold);
}

QFont subheadline() {
    return scaled(11);
}

QFont callout() {
    return scaled(12);
}

QFont caption() {
    return scaled(10);
}

QColor secondary(const QPalette& palette) {
    return faded(palette, secondaryOpacity);
}

QColor tertiary(const QPalette& palette) {
    return faded(palette, tertiaryOpacity);
}

QColor accent(const QPalette& palette) {
    return palette.color(QPalette::Highlight);
}

void setTextColor(QWidget* widget, const QColor& color) {
    // Changes a copy of the widget's palette, so its other roles keep their colours.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace PeekStyle
