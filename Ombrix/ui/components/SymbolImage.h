#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The interface's symbols ("folder.fill", "doc.zipper", "lock.fill", ...) drawn from the desktop's
// monochrome (symbolic) icons of the Adwaita theme, recoloured in one tint. One table maps every
// symbol name to its icon; a name outside the table, or an icon the theme lacks, draws as the generic
// document icon, and as nothing when the theme is not installed at all.

// The freedesktop icon name (without "-symbolic") that stands for `symbol`.
QString symbolIconName(const QString& symbol);

// `symbol` as a square image `pixelSize` logical pixels wide, in `tint`, for a screen of
// `devicePixelRatio`. Images are cached; main thread only.
QPixmap symbolPixmap(const QString& symbol, int pixelSize, const QColor& tint, qreal devicePixelRatio = 1.0);

// `symbol` in `tint` as an icon for buttons and actions, drawn at whatever size they ask.
QIcon symbolIcon(const QString& symbol, const QColor& tint);
