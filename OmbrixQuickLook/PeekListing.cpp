#include "PeekListing.h"

#include "PeekEntryCollector.h"
#include "PeekLibarchiveReader.h"
#include "PeekReadError.h"
#include "PeekZipDirectory.h"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

qint64 sizeOnDisk(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

// Lists a ZIP file from its central directory; false when the file is not one this reader finds.
bool readZipDirectory(const QString& path, PeekListing& listing) {
    PeekEntryCollector collector;
    const PeekZipDirectory::Outcome outcome = PeekZipDirectory::read(path, [&](const PeekHeader& header) {
        return !collector.addAndCheckLimit(header, PeekListing::entryLimit);
    });
    if (outcome == PeekZipDirectory::Outcome::notFound)
        return false;
    listing.format = QStringLiteral("ZIP");
    listing.entries = collector.takeEntries();
    listing.truncated = outcome == PeekZipDirectory::Outcome::stopped || collector.cutAName();
    if (outcome == PeekZipDirectory::Outcome::damaged) {
        if (listing.entries.isEmpty())
            listing.error = PeekReadError::unreadable();
        else
            listing.damaged = true;
    }
    return true;
}

// The user's locale; the C locale has no collation of its own (Qt would compare code units and ignore
// the numeric mode), so it sorts as English does.
QLocale collationLocale() {
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}

// Compares two paths component by component. Components the collator finds equal but that differ
// ("file01" and "file1") are told apart by their code units, so that two folders never interleave.
int comparePaths(const QCollator& collator, const QStringList& a, const QStringList& b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        int order = collator.compare(a[i], b[i]);
        if (order == 0)
            order = a[i].compare(b[i]);
        if (order != 0)
            return order;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0; // a folder before what it holds
}

} // namespace

PeekListing PeekListing::read(const QUrl& url, const PeekReadBudget& budget) {
    const QString path = url.toLocalFile();
    PeekListing listing;
    listing.archiveSize = sizeOnDisk(path);
    if (!readZipDirectory(path, listing))
        readWithLibarchive(path, url.fileName(), budget, listing);
    listing.sortEntries();
    return listing;
}

qint64 PeekListing::fileCount() const {
    return std::count_if(entries.cbegin(), entries.cend(), [](const PeekEntry& e) { return !e.isDirectory; });
}

bool PeekListing::hasEncryptedEntry() const {
    return std::any_of(entries.cbegin(), entries.cend(), [](const PeekEntry& e) { return e.isEncrypted; });
}

void PeekListing::sortEntries() {
    QCollator collator(collationLocale());
    collator.setNumericMode(true);
    std::vector<QStringList> components;
    components.reserve(entries.size());
    for (const PeekEntry& entry : std::as_const(entries))
        components.push_back(entry.path.split(QLatin1Char('/')));
    std::vector<qsizetype> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return comparePaths(collator, components[a], components[b]) < 0;
    });
    QList<PeekEntry> sorted;
    sorted.reserve(entries.size());
    for (const qsizetype index : order)
        sorted.append(std::move(entries[index]));
    entries = std::move(sorted);
}
