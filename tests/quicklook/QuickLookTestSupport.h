#pragma once

// Small helpers of the preview tests.

#include "TestSupport.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <filesystem>
#include <ostream>

struct PeekListing;

namespace quicklooktest {

QUrl fileUrl(const std::filesystem::path& path);
// How testsupport::writeArchive writes: libarchive format, filter, options, passphrase.
testsupport::ArchiveSpec archiveSpec(std::string format, std::string filter = {}, std::string options = {},
                                     std::string passphrase = {});
QStringList entryPaths(const PeekListing& listing);

} // namespace quicklooktest

// Readable QString values in GoogleTest's messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
