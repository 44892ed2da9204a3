#pragma once

#include <QColor>
#include <QPalette>

// The standard colours that symbols and texts are tinted with. The named hues are fixed; `secondary`
// and `tertiary` are the palette's text colour faded, so they follow a light or dark palette.
enum class Tint { blue, purple, green, pink, orange, red, gray, teal, indigo, brown, secondary, tertiary };

// The colour of `tint` under `palette`.
QColor tintColor(Tint tint, const QPalette& palette);

class QWidget;

// Draws `widget`'s text (a label's) in `tint`, faded tints from the application's palette: tinting a
// widget again never builds on its earlier tint.
void setTextTint(QWidget* widget, Tint tint);
