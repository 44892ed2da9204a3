#pragma once

#include "components/FileSymbol.h"
#include "components/SymbolView.h"

#include <QPixmap>

// The icon of a file or folder: the symbol that fileSymbol gives for its name, in its tint, `size`
// pixels high and centred in a frame 1.35 × `size` wide (a 15-pixel icon is 20.25 pixels wide).
class FileIcon : public SymbolView {
    Q_OBJECT
public:
    FileIcon(const QString& name, bool isDirectory, qreal size, QWidget* parent = nullptr);

    FileSymbol fileSymbol() const { return {symbol(), tint()}; }
    void setFile(const QString& name, bool isDirectory);

    // The same picture for item views and other painted places, on a screen of `devicePixelRatio`.
    static QPixmap pixmap(const QString& name, bool isDirectory, qreal size, const QPalette& palette,
                          qreal devicePixelRatio);
    // The frame width of an icon of `size`.
    static qreal frameWidth(qreal size) { return size * 1.35; }
};
