/*
 * Shows a symbol and a text side by side in one tint, the symbol sized from the font of the text.
 */
#include "SymbolLine.h"

#include "SymbolView.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

SymbolLine::SymbolLine(const QString& symbol, const QString& text, TextStyle style, Tint tint,
                       QWidget* parent)
    : QWidget(parent), text_(new QLabel(text, this)) {
    const QFont font = textStyleFont(style);
    auto* image = new SymbolView(symbol, tint, QFontMetrics(font).height(), this);
    // Plain text keeps a name that contains markup such as <b> from being rendered as rich text.
    text_->setTextFormat(Qt::PlainText);
    text_->setFont(font);
    setTextTint(text_, tint);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(image);
    row->addWidget(text_, 1);
}
