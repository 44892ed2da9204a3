#pragma once

#include <QByteArray>
#include <QString>

// The path rules of the preview's reader (its own: backslashes stay, ".." stays). Stored names are
// cleaned as bytes, so that names which are not UTF-8 keep apart until they are shown.

// Splits at "/", drops empty and "." pieces and joins the rest with "/".
QByteArray cleanEntryPath(const QByteArray& storedName);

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
