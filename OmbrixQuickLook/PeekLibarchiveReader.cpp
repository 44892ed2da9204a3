#include "PeekLibarchiveReader.h"

#include "PeekAddressSpaceCap.h"
#include "PeekArchiveInput.h"
#include "PeekBudgetMeter.h"
#include "PeekEntryCollector.h"
#include "PeekEntryPath.h"
#include "PeekFormatLabel.h"
#include "PeekListing.h"
#include "PeekReadError.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <memory>
#include <new>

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

// Whether the data of the entry just read is left to libarchive to pass over: with no outer filter,
// stored data is sought past (TAR, cpio, ar, ISO 9660), XAR, LHa, RAR and WARC step over the length the
// header gives, and 7-Zip decodes a folder only once data is asked of it. A RAR 5 or a CAB seeks past a
// plain entry too; only a solid one is decompressed up to the next entry, and that decoding draws its
// input through the meter, so the clock still ends it (reading it ourselves would also decode the big
// files of every plain one). Encrypted data cannot be decoded at all. Everything else is read block by
// block: a ZIP entry written as a stream is inflated to find its end, and an outer filter decompresses
// whatever is skipped.
bool passesWithoutDecoding(archive* reader, archive_entry* header) {
    if (archive_entry_is_data_encrypted(header))
        return true;
    if (!isUndecodedStream(reader))
        return false;
    switch (archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_TAR:
    case ARCHIVE_FORMAT_CPIO:
    case ARCHIVE_FORMAT_AR:
    case ARCHIVE_FORMAT_ISO9660:
    case ARCHIVE_FORMAT_XAR:
    case ARCHIVE_FORMAT_LHA:
    case ARCHIVE_FORMAT_RAR:
    case ARCHIVE_FORMAT_RAR_V5:
    case ARCHIVE_FORMAT_CAB:
    case ARCHIVE_FORMAT_WARC:
    case ARCHIVE_FORMAT_7ZIP:
        return true;
    default:
        return false;
    }
}

// A fatal error that the budget caused: the meter refused the next block, or an allocation failed
// (the address space is capped while the read lasts).
bool stoppedByBudget(archive* reader, const PeekBudgetMeter& meter) {
    return meter.wasSpent() || archive_errno(reader) == ENOMEM;
}

enum class DataStep { passed, failed, overBudget };

// Passes over the data of the entry just read: skipped where that decodes nothing, else read block by
// block, each block counted, so that the budget ends it however much the header declares.
DataStep passData(archive* reader, archive_entry* header, PeekBudgetMeter& meter) {
    if (passesWithoutDecoding(reader, header))
        return archive_read_data_skip(reader) == ARCHIVE_FATAL ? DataStep::failed : DataStep::passed;
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int result = archive_read_data_block(reader, &block, &size, &offset);
        if (result == ARCHIVE_EOF)
            return DataStep::passed;
        if (result == ARCHIVE_FATAL)
            return DataStep::failed;
        if (result < ARCHIVE_WARN) // this entry's data cannot be decoded: the next header passes it
            return DataStep::passed;
        meter.countData(static_cast<qint64>(size));
        if (meter.isSpent(reader))
            return DataStep::overBudget;
    }
}

// The header loop: lists entries until the end, the limit, the budget or a fatal error. A fatal error
// that the budget caused leaves a partial list; one after entries were listed, and a header that
// libarchive found damaged, mark the listing as damaged. A single compressed stream is one entry: its
// data is never read.
void listHeaders(archive* reader, PeekBudgetMeter& meter, PeekEntryCollector& collector, PeekListing& listing) {
    for (;;) {
        archive_entry* header = nullptr;
        const int result = archive_read_next_header(reader, &header);
        if (result == ARCHIVE_FATAL) {
            if (stoppedByBudget(reader, meter))
                listing.truncated = true;
            else if (collector.entries().isEmpty())
                listing.error = PeekReadError::forFatalHeader(archive_error_string(reader));
            else
                listing.damaged = true;
            return;
        }
        if (result == ARCHIVE_EOF || !header)
            return;
        if (result == ARCHIVE_RETRY)
            listing.damaged = true;
        if (collector.addAndCheckLimit(peekHeader(header), PeekListing::entryLimit)) {
            listing.truncated = true;
            return;
        }
        if (archive_format(reader) == ARCHIVE_FORMAT_RAW)
            return;
        const DataStep step = passData(reader, header, meter);
        if (step == DataStep::failed && !stoppedByBudget(reader, meter)) {
            listing.damaged = true;
            return;
        }
        if (step != DataStep::passed || meter.isSpent(reader)) {
            listing.truncated = true;
            return;
        }
    }
}

// Lists what the headers hold, in memory capped by the budget: a header that asks for more ends the
// list there, also when the allocation that fails is the list's own.
void readHeaders(archive* reader, PeekBudgetMeter& meter, PeekListing& listing) {
    PeekEntryCollector collector;
    try {
        listHeaders(reader, meter, collector, listing);
    } catch (const std::bad_alloc&) {
        listing.truncated = true;
    }
    listing.truncated = listing.truncated || collector.cutAName();
    listing.entries = collector.takeEntries();
}

} // namespace

void readWithLibarchive(const QString& path, const QString& fileName, const PeekReadBudget& budget,
                        PeekListing& listing) {
    PeekBudgetMeter meter(budget);
    PeekArchiveInput input(meter);
    const ArchiveReadHandle reader(archive_read_new());
    if (!reader) {
        listing.error = PeekReadError::unreadable();
        return;
    }
    archive_read_support_filter_all(reader.get());
    supportArchiveFormats(reader.get());
    archive_read_support_format_raw(reader.get());
    {
        // Twice the memory budget: memory taken a little at a time meets the meter first, which ends the
        // read cleanly (libarchive ends the process when some of its small allocations fail); a header
        // that asks for hundreds of megabytes at once meets the cap, and libarchive reports it.
        const PeekAddressSpaceCap cap(2 * budget.memoryBytes);
        if (input.open(reader.get(), QFile::encodeName(path)) != ARCHIVE_OK) {
            listing.error = PeekReadError::unreadable();
            return;
        }
        readHeaders(reader.get(), meter, listing);
    }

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
