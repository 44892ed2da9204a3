#pragma once

#include <QColor>
#include <QFont>

class QPalette;
class QWidget;

// The text styles of the preview, scaled from the application font as the desktop's text styles are
// from its body size, and the colours of its secondary texts and accents.
namespace PeekStyle {

constexpr double secondaryOpacity = 0.6;
constexpr double tertiaryOpacity = 0.35;

QFont headline();
QFont subheadline();
QFont callout();
QFont caption();

QColor secondary(const QPalette& palette); // the text colour, faded
QColor tertiary(const QPalette& palette);  // fainter still
QColor accent(const QPalette& palette);

// Draws the widget's text (its window text) in `color`.
void setTextColor(QWidget* widget, const QColor& color);

} // namespace PeekStyle
