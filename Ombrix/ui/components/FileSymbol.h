#pragma once

#include "components/Tint.h"

#include <QString>

// The symbol and tint that stand for a file or folder in lists and headers.
struct FileSymbol {
    QString symbol; // a name of the symbol table (SymbolImage.h)
    Tint tint;
    bool operator==(const FileSymbol&) const = default;
};

// A folder is "folder.fill" in blue whatever its name; a file is looked up by its lower-cased path
// extension alone (compound suffixes are not considered: "a.tar.gz" is looked up as "gz"): the
// openable archive extensions first, then images, films, music and document kinds, and "doc" in the
// secondary tint for anything else. Pure.
FileSymbol fileSymbol(const QString& name, bool isDirectory);
