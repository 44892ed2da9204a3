#include "PeekLibarchiveReader.h"

#include "PeekEntryCollector.h"
#include "PeekEntryPath.h"
#include "PeekFormatLabel.h"
#include "PeekListing.h"
#include "PeekReadError.h"

#include <QDeadlineTimer>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace {

struct ArchiveReadFree {
    void operator()(archive* handle) const { archive_read_free(handle); }
};
// Frees the read handle exactly once, on every path out of readWithLibarchive.
using ArchiveReadHandle = std::unique_ptr<archive, ArchiveReadFree>;

constexpr int fileTypeMask = 0xF000;
constexpr int directoryFileType = 0x4000;

// libarchive's formats as archive_read_support_format_all registers them, in its order, without mtree:
// the mtree reader takes a CSV file, a word list or a single word for a manifest of files.
void supportArchiveFormats(archive* reader) {
    archive_read_support_format_ar(reader);
    archive_read_support_format_cpio(reader);
    archive_read_support_format_empty(reader);
    archive_read_support_format_lha(reader);
    archive_read_support_format_tar(reader);
    archive_read_support_format_xar(reader);
    archive_read_support_format_warc(reader);
    archive_read_support_format_7zip(reader);
    archive_read_support_format_cab(reader);
    archive_read_support_format_rar(reader);
    archive_read_support_format_rar5(reader);
    archive_read_support_format_iso9660(reader);
    archive_read_support_format_zip(reader);
    archive_clear_error(reader); // a format this libarchive lacks only leaves a warning
}

// The name in UTF-8 when libarchive can convert it, else its bytes as stored. libarchive gives neither
// for a name it cannot convert from the encoding the archive declares (a ZIP name flagged UTF-8 that is
// not): that entry is still listed, as unreadable.
PeekHeader peekHeader(archive_entry* entry) {
    const char* name = archive_entry_pathname_utf8(entry);
    if (!name)
        name = archive_entry_pathname(entry);
    return PeekHeader{.name = QByteArray(name),
                      .nameUnreadable = name == nullptr,
                      .isDirectory = (archive_entry_filetype(entry) & fileTypeMask) == directoryFileType,
                      .size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1,
                      .isEncrypted = archive_entry_is_encrypted(entry) != 0};
}

// The raw reader takes any file; only one that a filter decompressed is a single compressed file.
bool isUndecodedStream(archive* reader) {
    return archive_filter_count(reader) <= 1;
}

// What stepping over entries' data has spent of the budget.
class BudgetMeter {
public:
    explicit BudgetMeter(const PeekReadBudget& budget)
        : bytesLeft_(budget.decompressedBytes), deadline_(budget.time) {}

    // Counts `bytes` decompressed; false once the budget is spent.
    bool spend(qint64 bytes) {
        bytesLeft_ -= bytes;
        return !isSpent();
    }
    bool isSpent() const { return bytesLeft_ < 0 || deadline_.hasExpired(); }

private:
    qint64 bytesLeft_;
    QDeadlineTimer deadline_;
};

enum class DataStep { passed, damaged, overBudget };

// Passes over the data of the entry just read. Where a filter decompresses the stream, libarchive's
// skip would decompress all of it in one call, however much the header declares: the data is read here
// block by block instead, each block counted. Elsewhere the skip seeks or reads stored bytes.
DataStep passData(archive* reader, archive_entry* header, BudgetMeter& meter) {
    if (isUndecodedStream(reader) || archive_entry_is_data_encrypted(header))
        return archive_read_data_skip(reader) == ARCHIVE_FATAL ? DataStep::damaged : DataStep::passed;
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int result = archive_read_data_block(reader, &block, &size, &offset);
        if (result == ARCHIVE_EOF)
            return DataStep::passed;
        if (result == ARCHIVE_FATAL)
            return DataStep::damaged;
        if (result < ARCHIVE_WARN) // this entry's data cannot be decoded: the next header passes it
            return DataStep::passed;
        if (!meter.spend(static_cast<qint64>(size)))
            return DataStep::overBudget;
    }
}

// The header loop: lists entries until the end, the limit, the budget or a fatal error. A fatal error
// after entries were listed, and a header that libarchive found damaged, mark the listing as damaged.
// A single compressed stream is one entry: its data is never read.
void readHeaders(archive* reader, const PeekReadBudget& budget, PeekListing& listing) {
    PeekEntryCollector collector;
    BudgetMeter meter(budget);
    for (;;) {
        archive_entry* header = nullptr;
        const int result = archive_read_next_header(reader, &header);
        if (result == ARCHIVE_FATAL) {
            if (collector.entries().isEmpty())
                listing.error = PeekReadError::forFatalHeader(archive_error_string(reader));
            else
                listing.damaged = true;
            break;
        }
        if (result == ARCHIVE_EOF || !header)
            break;
        if (result == ARCHIVE_RETRY)
            listing.damaged = true;
        if (collector.addAndCheckLimit(peekHeader(header), PeekListing::entryLimit)) {
            listing.truncated = true;
            break;
        }
        if (archive_format(reader) == ARCHIVE_FORMAT_RAW)
            break;
        const DataStep step = passData(reader, header, meter);
        if (step == DataStep::damaged) {
            listing.damaged = true;
            break;
        }
        if (step == DataStep::overBudget || meter.isSpent()) {
            listing.truncated = true;
            break;
        }
    }
    listing.truncated = listing.truncated || collector.cutAName();
    listing.entries = collector.takeEntries();
}

} // namespace

void readWithLibarchive(const QString& path, const QString& fileName, const PeekReadBudget& budget,
                        PeekListing& listing) {
    const ArchiveReadHandle reader(archive_read_new());
    if (!reader) {
        listing.error = PeekReadError::unreadable();
        return;
    }
    archive_read_support_filter_all(reader.get());
    supportArchiveFormats(reader.get());
    archive_read_support_format_raw(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(),
                                   PeekListing::readBlockSize) != ARCHIVE_OK) {
        listing.error = PeekReadError::unreadable();
        return;
    }

    readHeaders(reader.get(), budget, listing);

    const char* formatName = archive_format_name(reader.get());
    const QString libarchiveName = formatName ? QString::fromUtf8(formatName) : QString();
    listing.format = peekFormatLabel(libarchiveName, fileName);
    if (!isRawFormatName(libarchiveName) || listing.entries.size() != 1)
        return;
    if (isUndecodedStream(reader.get())) {
        listing.entries.clear();
        listing.error = PeekReadError::unreadable();
        return;
    }
    // A single compressed stream is listed by the raw reader as "data": name it after the file.
    const qint64 size = listing.entries.constFirst().size;
    listing.entries = {PeekEntry{.path = deletingPathExtension(fileName), .size = size}};
}
