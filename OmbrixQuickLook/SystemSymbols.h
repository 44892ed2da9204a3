#pragma once

#include <QPixmap>
#include <QString>

// The system symbols the preview draws ("lock.doc", "lock.fill"), taken from the icon theme.
namespace SystemSymbols {

// The symbol at `pixelSize` (logical pixels, for `devicePixelRatio`), drawn at `opacity`; a null pixmap
// for a name the table does not know or a theme without the icon.
QPixmap pixmap(const QString& name, int pixelSize, double opacity, double devicePixelRatio);

} // namespace SystemSymbols
