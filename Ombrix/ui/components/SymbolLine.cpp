/*
 * Puts a SymbolView and a WrappingLabel in one row, both sized from the same text style font,
 * which is read once at construction.
 */
#include "components/SymbolLine.h"

#include "components/SymbolView.h"
#include "components/WrappingLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

SymbolLine::SymbolLine(const QString& symbol, const QString& text, TextStyle style, Tint tint,
                       QWidget* parent)
    : QWidget(parent), text_(new WrappingLabel(text, this)) {
    const QFont font = textStyleFont(style);
    // The height of one line of the font becomes the symbol's size, however many lines the text
    // wraps to.
    auto* image = new SymbolView(symbol, tint, QFontMetrics(font).height(), this);
    text_->setFont(font);
    setTextTint(text_, tint);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(image, 0, Qt::AlignTop); // beside the first line when the text wraps
    row->addWidget(text_, 1);
}
