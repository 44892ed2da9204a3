/*
 * Draws the symbol that fits a file's name and directory flag. The symbol is looked up when the
 * file is set and then kept, while tint and pixel ratio are read at each paint, so a changed
 * palette shows at the next one. pixmap() makes the same picture without a widget.
 */
#include "FileIcon.h"

#include "SymbolImage.h"

#include <QPainter>
#include <cmath>

FileIcon::FileIcon(const QString& name, bool isDirectory, qreal size, QWidget* parent)
    : QWidget(parent), symbol_(fileSymbol(name, isDirectory)), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void FileIcon::setFile(const QString& name, bool isDirectory) {
    symbol_ = fileSymbol(name, isDirectory);
    update();
}

QPixmap FileIcon::pixmap(const QString& name, bool isDirectory, qreal size, const QPalette& palette,
                         qreal devicePixelRatio) {
    const FileSymbol symbol = fileSymbol(name, isDirectory);
    return symbolPixmap(symbol.symbol, qRound(size), tintColor(symbol.tint, palette), devicePixelRatio);
}

QSize FileIcon::sizeHint() const {
    // Rounded up so that a fractional size still fits: 16.2 asks for a height of 17.
    return {static_cast<int>(std::ceil(frameWidth(size_))), static_cast<int>(std::ceil(size_))};
}

void FileIcon::paintEvent(QPaintEvent*) {
    const int side = qRound(size_);
    const QPixmap image =
        symbolPixmap(symbol_.symbol, side, tintColor(symbol_.tint, palette()), devicePixelRatioF());
    QPainter painter(this);
    // Centred in the space the layout gave: a side of 16 in a width of 24 starts at x = 4.
    painter.drawPixmap(QRect((width() - side) / 2, (height() - side) / 2, side, side), image);
}
