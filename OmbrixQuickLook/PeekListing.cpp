#include "PeekListing.h"

#include "PeekEntryPath.h"
#include "PeekFormatLabel.h"
#include "PeekReadError.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QUrl>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

namespace {

struct ArchiveReadFree {
    void operator()(archive* handle) const { archive_read_free(handle); }
};
// Frees the read handle exactly once, on every path out of PeekListing::read.
using ArchiveReadHandle = std::unique_ptr<archive, ArchiveReadFree>;

constexpr int fileTypeMask = 0xF000;
constexpr int directoryFileType = 0x4000;

qint64 sizeOnDisk(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

QString rawEntryName(archive_entry* entry) {
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char* native = archive_entry_pathname(entry))
        return QString::fromLocal8Bit(native);
    return {};
}

// Inserts `path` and tells whether it was new: one lookup per path.
bool insertIfNew(QSet<QString>& seen, const QString& path) {
    const qsizetype before = seen.size();
    seen.insert(path);
    return seen.size() != before;
}

// Lists one header: first every parent folder not seen yet (shortest first), then the entry itself
// unless its path was seen already (the first entry of a path wins).
void addHeader(archive_entry* header, QSet<QString>& seen, QList<PeekEntry>& entries) {
    const QString path = cleanEntryPath(rawEntryName(header));
    if (!isListedEntryPath(path))
        return;
    for (qsizetype slash = path.indexOf(QLatin1Char('/')); slash >= 0;
         slash = path.indexOf(QLatin1Char('/'), slash + 1)) {
        QString parent = path.left(slash);
        if (insertIfNew(seen, parent))
            entries.append(PeekEntry{.path = std::move(parent), .size = 0, .isDirectory = true});
    }
    if (!insertIfNew(seen, path))
        return;
    const bool isDirectory = (archive_entry_filetype(header) & fileTypeMask) == directoryFileType;
    const qint64 size = isDirectory ? 0 : archive_entry_size_is_set(header) ? archive_entry_size(header) : -1;
    entries.append(PeekEntry{.path = path,
                             .size = size,
                             .isDirectory = isDirectory,
                             .isEncrypted = archive_entry_is_encrypted(header) != 0});
}

// The header loop: lists entries until the end, the limit or a fatal error.
void readHeaders(archive* reader, PeekListing& listing) {
    QSet<QString> seen;
    for (;;) {
        archive_entry* header = nullptr;
        const int result = archive_read_next_header(reader, &header);
        if (result == ARCHIVE_FATAL) {
            // A damaged tail keeps what was listed; only a read that listed nothing is an error.
            if (listing.entries.isEmpty())
                listing.error = PeekReadError::forFatalHeader(archive_error_string(reader));
            return;
        }
        if (result == ARCHIVE_EOF || !header)
            return;
        addHeader(header, seen, listing.entries);
        if (listing.entries.size() >= PeekListing::entryLimit) {
            listing.truncated = true;
            return;
        }
        if (archive_read_data_skip(reader) == ARCHIVE_FATAL)
            return;
    }
}

// A single compressed stream is listed by the raw reader as "data": name it after the file instead.
void nameSingleRawStream(const QString& fileName, PeekListing& listing) {
    const qint64 size = listing.entries.constFirst().size;
    listing.entries = {PeekEntry{.path = deletingPathExtension(fileName), .size = size}};
}

// The user's locale; the C locale has no collation of its own (Qt would compare code units and ignore
// the numeric mode), so it sorts as English does.
QLocale collationLocale() {
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}

} // namespace

PeekListing PeekListing::read(const QUrl& url) {
    const QString path = url.toLocalFile();
    PeekListing listing;
    listing.archiveSize = sizeOnDisk(path);

    const ArchiveReadHandle reader(archive_read_new());
    if (!reader) {
        listing.error = PeekReadError::unreadable();
        return listing;
    }
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_all(reader.get());
    archive_read_support_format_raw(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), readBlockSize) !=
        ARCHIVE_OK) {
        listing.error = PeekReadError::unreadable();
        return listing;
    }

    readHeaders(reader.get(), listing);

    const char* formatName = archive_format_name(reader.get());
    const QString libarchiveName = formatName ? QString::fromUtf8(formatName) : QString();
    const QString fileName = url.fileName();
    listing.format = peekFormatLabel(libarchiveName, fileName);
    if (isRawFormatName(libarchiveName) && listing.entries.size() == 1)
        nameSingleRawStream(fileName, listing);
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
    std::stable_sort(entries.begin(), entries.end(), [&collator](const PeekEntry& a, const PeekEntry& b) {
        return collator.compare(a.path, b.path) < 0;
    });
}
