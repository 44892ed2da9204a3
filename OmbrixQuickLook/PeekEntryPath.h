#pragma once

#include <QByteArray>
#include <QString>

// The path rules of the preview's reader (its own: backslashes stay, ".." stays). Stored names are
// cleaned as bytes, so that names which are not UTF-8 keep apart until they are shown.

// Splits at "/", drops empty and "." pieces and joins the rest with "/".
QByteArray cleanEntryPath(const QByteArray& storedName);

// How much of one path the preview shows. A row is indented by 16 pixels a level, so a row deeper than
// 40 levels would start past the right edge of the 640-pixel view; and no name longer than 1024 bytes
// fits in a row. Cutting there also bounds what one name costs: its folders are at most 40 paths of at
// most 1024 bytes each, however long or deep the stored name.
inline constexpr qsizetype maxShownPathDepth = 40;
inline constexpr qsizetype maxShownPathBytes = 1024;

// A clean path as the preview shows it.
struct ShownEntryPath {
    QByteArray path;
    bool cut = false;          // the path was longer or deeper than the preview shows
    bool endsInFolder = false; // the cut dropped the entry's own name: `path` is one of its folders
};

// `cleanPath` whole when it fits in maxShownPathDepth components and maxShownPathBytes bytes, else its
// longest run of leading components that fits; a first component longer than maxShownPathBytes on its
// own is cut after the last whole UTF-8 character that fits.
ShownEntryPath shownEntryPath(const QByteArray& cleanPath);

// Whether a clean path is shown at all: not empty, not under a top-level "__MACOSX", not ending in
// ".DS_Store". Both are tests on the whole path, so "a/__MACOSX/x" is listed.
bool isListedEntryPath(const QByteArray& cleanPath);

// The text shown for stored name bytes: their UTF-8 decoding, in which every byte that is not part of
// a valid sequence shows as U+FFFD REPLACEMENT CHARACTER, so a name never vanishes or turns empty.
QString displayedEntryPath(const QByteArray& storedPath);

// The text after the last "." of a file name, "" when there is none or the name only starts with a dot.
QString pathExtension(const QString& fileName);

// The file name without its last extension ("notes.txt.gz" gives "notes.txt").
QString deletingPathExtension(const QString& fileName);

// The last "/"-separated component of a path.
QString lastPathComponent(const QString& path);

// The number of "/"-separated components of a clean path.
qsizetype pathDepth(const QString& cleanPath);
