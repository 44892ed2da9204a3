#pragma once

#include <QFont>

class QWidget;

// The interface's text styles, each a scale of the application font and a weight. Sizes that the
// interface gives in points are logical pixels here; text follows the application font so that the
// user's font settings still apply.
enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2
};

// `style` on the application font (or on `base`).
QFont textStyleFont(TextStyle style);
QFont textStyleFont(TextStyle style, const QFont& base);

// `style` with its weight replaced, as for a semibold title.
QFont textStyleFont(TextStyle style, QFont::Weight weight);

// Sets `widget`'s font to `style`.
void setTextStyle(QWidget* widget, TextStyle style);
void setTextStyle(QWidget* widget, TextStyle style, QFont::Weight weight);
