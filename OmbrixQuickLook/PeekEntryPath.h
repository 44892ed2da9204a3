#pragma once

#include <QString>

// The path rules of the preview's reader (its own: backslashes stay, ".." stays).

// Splits at "/", drops empty and "." pieces and joins the rest with "/".
QString cleanEntryPath(const QString& rawName);

// Whether a clean path is shown at all: not empty, not under a top-level "__MACOSX", not ending in
// ".DS_Store". Both are tests on the whole path, so "a/__MACOSX/x" is listed.
bool isListedEntryPath(const QString& cleanPath);

// The text after the last "." of a file name, "" when there is none or the name only starts with a dot.
QString pathExtension(const QString& fileName);

// The file name without its last extension ("notes.txt.gz" gives "notes.txt").
QString deletingPathExtension(const QString& fileName);

// The last "/"-separated component of a path.
QString lastPathComponent(const QString& path);

// The number of "/"-separated components of a clean path.
qsizetype pathDepth(const QString& cleanPath);
