#include "components/Tint.h"

#include <QApplication>
#include <QWidget>

QColor tintColor(Tint tint, const QPalette& palette) {
    switch (tint) {
    case Tint::blue:
        return QColor(0, 122, 255);
    case Tint::purple:
        return QColor(175, 82, 222);
    case Tint::green:
        return QColor(40, 180, 70);
    case Tint::pink:
        return QColor(255, 45, 85);
    case Tint::orange:
        return QColor(255, 149, 0);
    case Tint::red:
        return QColor(255, 59, 48);
    case Tint::gray:
        return QColor(142, 142, 147);
    case Tint::teal:
        return QColor(48, 176, 199);
    case Tint::indigo:
        return QColor(88, 86, 214);
    case Tint::brown:
        return QColor(162, 132, 94);
    case Tint::secondary:
    case Tint::tertiary: {
        QColor faded = palette.color(QPalette::WindowText);
        faded.setAlphaF(tint == Tint::secondary ? 0.55f : 0.3f);
        return faded;
    }
    }
    return palette.color(QPalette::WindowText);
}

void setTextTint(QWidget* widget, Tint tint) {
    // The faded tints come from the application's text colour, never from the widget's own, which an
    // earlier tint has already changed (a red header would fade to pink, not grey).
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, tintColor(tint, QApplication::palette(widget)));
    widget->setPalette(palette);
}
