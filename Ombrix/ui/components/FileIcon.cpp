/*
 * Picks a symbol and tint by file name, for a live widget or for a pixmap.
 */
#include "components/FileIcon.h"

#include "components/SymbolImage.h"

FileIcon::FileIcon(const QString& name, bool isDirectory, qreal size, QWidget* parent)
    : SymbolView("doc", Tint::secondary, size, frameWidth(size), parent) {
    // Replaces the "doc" symbol that the base class was started with.
    setFile(name, isDirectory);
}

void FileIcon::setFile(const QString& name, bool isDirectory) {
    const FileSymbol symbol = ::fileSymbol(name, isDirectory);
    setSymbol(symbol.symbol, symbol.tint);
}

QPixmap FileIcon::pixmap(const QString& name, bool isDirectory, qreal size, const QPalette& palette,
                         qreal devicePixelRatio) {
    // The leading :: is needed, since the member fileSymbol() hides the free function.
    const FileSymbol symbol = ::fileSymbol(name, isDirectory);
    return symbolPixmap(symbol.symbol, qRound(size), tintColor(symbol.tint, palette), devicePixelRatio);
}
