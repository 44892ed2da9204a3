/*
 * Draws one symbol in the middle of a widget of fixed size. Only name, tint and sizes are kept;
 * the pixmap is fetched at each paint with the current palette and pixel ratio.
 */
#include "components/SymbolView.h"

#include "components/SymbolImage.h"

#include <QPainter>

#include <cmath>

SymbolView::SymbolView(const QString& symbol, Tint tint, qreal size, QWidget* parent)
    : SymbolView(symbol, tint, size, size, parent) {}

SymbolView::SymbolView(const QString& symbol, Tint tint, qreal size, qreal frameWidth, QWidget* parent)
    : QWidget(parent), symbol_(symbol), tint_(tint), size_(size), frameWidth_(frameWidth) {
    // With both directions fixed, layouts give the widget exactly its sizeHint().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setSymbol(const QString& symbol, Tint tint) {
    symbol_ = symbol;
    tint_ = tint;
    // A repaint is enough, as the size hint does not depend on symbol or tint.
    update();
}

QSize SymbolView::sizeHint() const {
    // Rounded up, so a size of 16.4 gets 17 pixels and is not cut off.
    return {static_cast<int>(std::ceil(frameWidth_)), static_cast<int>(std::ceil(size_))};
}

void SymbolView::paintEvent(QPaintEvent*) {
    const int side = qRound(size_);
    const QPixmap image = symbolPixmap(symbol_, side, tintColor(tint_, palette()), devicePixelRatioF());
    QPainter painter(this);
    painter.drawPixmap(QRect((width() - side) / 2, (height() - side) / 2, side, side), image);
}
