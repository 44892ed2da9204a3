#include "Listing.h"

#include "ArchiveError.h"
#include "ArchiveNaming.h"
#include "EngineSetup.h"
#include "EntryFields.h"
#include "MultiPart.h"
#include "PathRules.h"
#include "Reader.h"
#include "Throttle.h"
#include "Utf8.h"
#include "ZipCentralDirectory.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace ArchiveEngine {

namespace {

std::string formatName(archive* a) {
    const int format = archive_format(a);
    switch (format & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_TAR:
        return "tar";
    case ARCHIVE_FORMAT_ZIP:
        return "zip";
    case ARCHIVE_FORMAT_RAW:
        return "raw";
    case ARCHIVE_FORMAT_RAR:
        return "rar";
    case ARCHIVE_FORMAT_7ZIP:
        return "7z";
    case ARCHIVE_FORMAT_RAR_V5:
        return "rar5";
    default:
        break;
    }
    const char* name = archive_format_name(a);
    return name ? name : "unknown";
}

Date modificationDate(const std::filesystem::path& url) {
    const auto written = std::filesystem::last_write_time(url);
    return std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(written));
}

// A raw stream has no size in its header: read it through to learn it.
ArchiveItem rawItem(Reader& reader, int64_t archiveSize, Date modified, Throttle& throttle,
                    std::stop_token stop) {
    const auto buffer = std::make_unique_for_overwrite<char[]>(dataBufferSize);
    int64_t size = 0;
    OpProgress report{0, archiveSize, "Reading…"};
    reader.readData(
        {buffer.get(), dataBufferSize},
        [&](const char*, size_t chunk) {
            size += static_cast<int64_t>(chunk);
            report.done = reader.compressedBytesConsumed();
            throttle.tick(report);
        },
        stop);
    ArchiveItem item;
    item.path = rawEntryName(reader.url());
    item.size = size;
    item.packed = archiveSize;
    item.modified = modified;
    return item;
}

ArchiveItem headerItem(const Reader& reader, archive_entry* entry, std::string path) {
    ArchiveItem item;
    item.path = std::move(path);
    const unsigned type = archive_entry_filetype(entry) & entryTypeMask;
    item.isDirectory = type == entryTypeDirectory;
    item.size = item.isDirectory ? 0 : archive_entry_size(entry);
    item.modified = reader.modified(entry);
    item.isEncrypted = archive_entry_is_encrypted(entry) == 1;
    if (type == entryTypeSymlink)
        item.symlink = Reader::symlinkTarget(entry);
    return item;
}

// Gives every file item its compressed size from the ZIP central directory. Runs after the reader
// is closed, so libarchive's per-entry state and the size table are never held at the same time.
void fillZipPackedSizes(const std::vector<std::filesystem::path>& parts, std::vector<ArchiveItem>& items) {
    const std::optional<ZipSizeTable> table = zipCompressedSizes(parts);
    if (!table)
        return;
    for (ArchiveItem& item : items) {
        if (item.isDirectory)
            continue;
        if (const auto found = table->find(item.path); found != table->end())
            item.packed = found->second;
    }
}

} // namespace

ArchiveListing list(const std::filesystem::path& url, const std::optional<std::string>& password,
                    const ProgressHandler& progress, std::stop_token stop) {
    const Date fileModified = modificationDate(url);
    ArchiveListing listing;
    Reader reader(url, password);
    const std::vector<std::filesystem::path> parts = reader.parts(); // still needed after the close
    listing.archiveSize = MultiPart::totalSize(parts);
    Throttle throttle(progress);
    OpProgress report{0, listing.archiveSize, {}};
    bool anyEncrypted = false;
    while (archive_entry* entry = reader.next()) {
        if (stop.stop_requested())
            throw ArchiveError::cancelled();
        if (reader.isRaw()) {
            listing.items.push_back(rawItem(reader, listing.archiveSize, fileModified, throttle, stop));
            break;
        }
        std::string path = normalize(entryPathText(entry));
        if (!path.empty()) {
            listing.items.push_back(headerItem(reader, entry, std::move(path)));
            anyEncrypted = anyEncrypted || listing.items.back().isEncrypted;
            if (progress) {
                report.done = reader.compressedBytesConsumed();
                report.label = displayName(listing.items.back().path);
                throttle.tick(report);
            }
        }
        reader.skip(stop);
    }

    listing.formatName = formatName(reader.handle());
    listing.hasEncrypted = archive_read_has_encrypted_entries(reader.handle()) == 1 || anyEncrypted;
    listing.filters = reader.filterNames();
    const bool isZip = (archive_format(reader.handle()) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
    reader.close();
    if (isZip)
        fillZipPackedSizes(parts, listing.items);
    return listing;
}

} // namespace ArchiveEngine
