#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// The system symbols the preview draws ("lock.doc", "lock.fill"). They are monochrome glyphs drawn by
// the plug-in itself in the caller's colour, so they show whatever icon theme the desktop has, or none.
namespace SystemSymbols {

// The symbol filling a square of `pixelSize` logical pixels (for `devicePixelRatio`), in `color`; a null
// pixmap for a name the plug-in does not know.
QPixmap pixmap(const QString& name, int pixelSize, const QColor& color, double devicePixelRatio);

} // namespace SystemSymbols
