#pragma once

#include "PeekHeader.h"

#include <QString>

#include <functional>

// A ZIP file's central directory, read record by record straight from the file. A preview reads only
// as many records as it shows, so its cost does not grow with the archive (libarchive's seeking ZIP
// reader parses the whole directory before it returns the first header).
namespace PeekZipDirectory {

enum class Outcome {
    notFound, // not a ZIP file that begins with a ZIP record and ends with a directory found here
              // (self-extracting, spanned, cut short): the caller reads it another way
    complete, // every record was handed over
    stopped,  // `take` asked to stop
    damaged,  // a record was cut short or malformed; the records before it were handed over
};

// Hands each record of the ZIP file at `path` to `take`, in directory order, until `take` returns
// false. Names are the stored bytes (UTF-8 when the record says so, which they need not be; CP437,
// Latin-1 or any other encoding when it does not), or the Unicode path field of a record without the
// UTF-8 flag. Never throws.
Outcome read(const QString& path, const std::function<bool(const PeekHeader&)>& take);

} // namespace PeekZipDirectory
