#pragma once

#include "components/TextStyle.h"
#include "components/Tint.h"

#include <QWidget>

class QLabel;

// One line of a fixed text after a symbol: both in one text style, the symbol as tall as the text,
// 6 pixels apart. The text is plain; it wraps at word boundaries when the line gets too narrow for it,
// the symbol beside its first line.
class SymbolLine : public QWidget {
    Q_OBJECT
public:
    SymbolLine(const QString& symbol, const QString& text, TextStyle style, Tint tint,
               QWidget* parent = nullptr);

    QLabel* textLabel() const { return text_; } // not owned (child)

private:
    QLabel* text_; // not owned (child)
};
