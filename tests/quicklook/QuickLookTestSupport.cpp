#include "QuickLookTestSupport.h"

#include "PeekListing.h"

namespace quicklooktest {

QUrl fileUrl(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

testsupport::ArchiveSpec archiveSpec(std::string format, std::string filter, std::string options,
                                     std::string passphrase) {
    testsupport::ArchiveSpec spec;
    spec.format = std::move(format);
    spec.filter = std::move(filter);
    spec.options = std::move(options);
    spec.passphrase = std::move(passphrase);
    return spec;
}

QStringList entryPaths(const PeekListing& listing) {
    QStringList paths;
    for (const PeekEntry& entry : listing.entries)
        paths.append(entry.path);
    return paths;
}

} // namespace quicklooktest
