/*
 * Derives the fonts of the text styles from a base font by a size factor and a weight. The
 * textStyleFont() overloads build on one another, with the application font as the default base,
 * and setTextStyle() applies the result to a widget. The size is worked out at the time of the
 * call, so a widget keeps it until a style is set again.
 */
#include "components/TextStyle.h"

#include <QApplication>
#include <QWidget>

namespace {

struct StyleScale {
    qreal factor; // of the application font's size
    QFont::Weight weight;
};

// Body text is the application font itself. The small styles shrink less than on a 13-point desktop
// font, so that captions stay readable on the usual 9 to 10 point Linux fonts.
StyleScale scaleOf(TextStyle style) {
    switch (style) {
    case TextStyle::largeTitle:
        return {2.0, QFont::Normal};
    case TextStyle::title:
        return {1.7, QFont::Normal};
    case TextStyle::title2:
        return {1.35, QFont::Normal};
    case TextStyle::title3:
        return {1.2, QFont::Normal};
    case TextStyle::headline:
        return {1.0, QFont::DemiBold};
    case TextStyle::body:
        return {1.0, QFont::Normal};
    case TextStyle::callout:
        return {0.95, QFont::Normal};
    case TextStyle::subheadline:
        return {0.92, QFont::Normal};
    case TextStyle::footnote:
        return {0.9, QFont::Normal};
    case TextStyle::caption:
        return {0.88, QFont::Normal};
    case TextStyle::caption2:
        return {0.84, QFont::Normal};
    }
    // Reached only by a value that is none of the cases above, which then looks like body text.
    return {1.0, QFont::Normal};
}

} // namespace

QFont textStyleFont(TextStyle style, const QFont& base) {
    const StyleScale scale = scaleOf(style);
    QFont font = base;
    // A font sized in pixels reports a point size of -1, so its pixel size is scaled instead. A
    // caption is 8.8 points on a 10-point base, and 13 pixels on a 15-pixel one, as pixel sizes
    // are whole numbers.
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * scale.factor);
    else
        font.setPixelSize(qRound(base.pixelSize() * scale.factor));
    // Replaces the base font's weight: a bold base still gives normal body text.
    font.setWeight(scale.weight);
    return font;
}

QFont textStyleFont(TextStyle style) {
    return textStyleFont(style, QApplication::font());
}

// The given weight wins over the style's own, while the style still sets the size.
QFont textStyleFont(TextStyle style, QFont::Weight weight) {
    QFont font = textStyleFont(style);
    font.setWeight(weight);
    return font;
}

void setTextStyle(QWidget* widget, TextStyle style) {
    widget->setFont(textStyleFont(style));
}

void setTextStyle(QWidget* widget, TextStyle style, QFont::Weight weight) {
    widget->setFont(textStyleFont(style, weight));
}
