#pragma once

// Small helpers of the preview tests.

#include "TestSupport.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

struct PeekListing;

namespace quicklooktest {

QUrl fileUrl(const std::filesystem::path& path);
// How testsupport::writeArchive writes: libarchive format, filter, options, passphrase.
testsupport::ArchiveSpec archiveSpec(std::string format, std::string filter = {}, std::string options = {},
                                     std::string passphrase = {});
QStringList entryPaths(const PeekListing& listing);
// Writes with Python, in `folder`, the archives of one name far deeper than a preview shows:
// "deep8k.tar.gz" and "deep200k.tar.gz" (pax, 'a/' 8000 and 200000 times, then 'a') and "deep.zip"
// ('a/' 8000 times, then 'a'); a few hundred bytes each but for the ZIP. Returns their names. Fails
// the calling test when they cannot be made.
std::vector<std::string> writeDeepNameArchives(const std::filesystem::path& folder);
// Writes with Python, in `folder`, small files whose single header asks for far more memory than a
// preview may take: "name.cpio.gz" (newc, one name of 512 MiB), "table.a.gz" (GNU ar whose name table
// declares 512 MiB, then "small.txt") and "toc.xar" (a table of contents of 2,000,000 files); a few
// hundred kilobytes each. Returns their names. Fails the calling test when they cannot be made.
std::vector<std::string> writeHeaderBombs(const std::filesystem::path& folder);

} // namespace quicklooktest

// Readable QString values in GoogleTest's messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
