/*
 * Reads an archive one header at a time through Reader and turns each entry into an ArchiveItem.
 * Both public functions run the same loop, listInto, and differ in the ItemSink that receives the
 * items: a plain vector, or packed storage from which the folder tree is then built. Counts and
 * totals go into the listing itself, before an item is moved to the sink. For a ZIP, the
 * compressed sizes come in a second pass once the reader is closed, matched to the items by path.
 */
#include "Listing.h"

#include "ArchiveError.h"
#include "ArchiveNaming.h"
#include "EngineSetup.h"
#include "EntryFields.h"
#include "MultiPart.h"
#include "PathRules.h"
#include "Reader.h"
#include "SaturatingSum.h"
#include "Throttle.h"
#include "Utf8.h"
#include "ZipCentralDirectory.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace ArchiveEngine {

namespace {

// Must be asked after headers have been read, since libarchive settles the format while reading
// them. The mask drops the variant bits, so ustar and pax archives both give "tar".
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
    // file_clock may count from another epoch than the system clock, hence the conversion. floor
    // rounds down before 1970 too: half a second before the epoch becomes -1, not 0.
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
            // The chunks are decompressed data, so their sum is the item's size. Progress instead
            // counts compressed bytes, because its total is the size of the archive on disk.
            size += static_cast<int64_t>(chunk);
            report.done = reader.compressedBytesConsumed();
            throttle.tick(report);
        },
        stop);
    ArchiveItem item;
    item.path = rawEntryName(reader.url());
    item.size = size;
    // The stream is the archive's only item, so the whole archive counts as its compressed size.
    item.packed = archiveSize;
    item.modified = modified;
    return item;
}

// Expects a path that is already normalized and not empty. The compressed size is left unset here;
// for a ZIP, fillPacked supplies it later.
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

// Where listed items go, in archive order: kept as they are, or packed for a tree.
class ItemSink {
public:
    virtual ~ItemSink() = default;
    virtual void take(ArchiveItem&& item) = 0;
    // Gives every file item the compressed size `table` holds for its path.
    virtual void fillPacked(const ZipSizeTable& table) = 0;
};

class KeptItems : public ItemSink {
public:
    void take(ArchiveItem&& item) override { items.push_back(std::move(item)); }
    void fillPacked(const ZipSizeTable& table) override {
        for (ArchiveItem& item : items) {
            if (item.isDirectory)
                continue;
            // The lookup needs the table's keys spelled exactly like the item paths. A file
            // without an entry keeps the packed value it had, and two items with the same path get
            // the same size.
            if (const auto found = table.find(item.path); found != table.end())
                item.packed = found->second;
        }
    }

    std::vector<ArchiveItem> items;
};

class ItemsForATree : public ItemSink {
public:
    void take(ArchiveItem&& item) override { items.add(item); }
    void fillPacked(const ZipSizeTable& table) override {
        // One string serves as the key for every lookup, so its storage is reused instead of being
        // allocated per item.
        std::string key;
        items.fillPacked([&](std::string_view path) -> std::optional<int64_t> {
            key.assign(path);
            const auto found = table.find(key);
            return found == table.end() ? std::nullopt : std::optional(found->second);
        });
    }

    PackedItems items;
};

// Has to run before the item is handed to a sink, which may move its contents away.
void count(ArchiveListing& listing, const ArchiveItem& item) {
    if (item.isDirectory) {
        ++listing.folderCount;
    } else {
        ++listing.fileCount;
        listing.totalSize = addSaturating(listing.totalSize, item.size);
    }
}

// The listing of `url` without its items, which go to `sink`.
ArchiveListing listInto(const std::filesystem::path& url, const std::optional<std::string>& password,
                        const ProgressHandler& progress, std::stop_token stop, ItemSink& sink) {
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
            ArchiveItem item = rawItem(reader, listing.archiveSize, fileModified, throttle, stop);
            count(listing, item);
            sink.take(std::move(item));
            // A raw stream holds a single entry and rawItem has already read its data to the end.
            break;
        }
        std::string path = normalize(entryPathText(entry));
        // An entry whose path normalizes to nothing is neither counted nor listed, but its data is
        // still skipped below so that the loop can reach the next header.
        if (!path.empty()) {
            ArchiveItem item = headerItem(reader, entry, std::move(path));
            anyEncrypted = anyEncrypted || item.isEncrypted;
            count(listing, item);
            // Without a handler the display name is not built at all, which saves work for every
            // entry.
            if (progress) {
                report.done = reader.compressedBytesConsumed();
                report.label = displayName(item.path);
                throttle.tick(report);
            }
            sink.take(std::move(item));
        }
        reader.skip(stop);
    }

    listing.formatName = formatName(reader.handle());
    // libarchive answers with negative values when it cannot tell, so only a comparison with 1
    // means yes. The flag gathered from the entries counts as well.
    listing.hasEncrypted = archive_read_has_encrypted_entries(reader.handle()) == 1 || anyEncrypted;
    listing.filters = reader.filterNames();
    const bool isZip = reader.isZip();
    // The ZIP's sizes are read after the close, so that libarchive's per-entry state and the size
    // table are never held at the same time.
    reader.close();
    // When no size table can be had, the listing still succeeds and the items simply keep their
    // packed values as they are.
    if (isZip)
        if (const std::optional<ZipSizeTable> table = zipCompressedSizes(parts))
            sink.fillPacked(*table);
    return listing;
}

} // namespace

ArchiveListing list(const std::filesystem::path& url, const std::optional<std::string>& password,
                    const ProgressHandler& progress, std::stop_token stop) {
    KeptItems kept;
    ArchiveListing listing = listInto(url, password, progress, std::move(stop), kept);
    listing.items = std::move(kept.items);
    return listing;
}

// The items reach only the sink, so the returned listing has none. The packed items are moved into
// the tree builder, not copied.
ListedTree listTree(const std::filesystem::path& url, const std::optional<std::string>& password,
                    const ProgressHandler& progress, std::stop_token stop) {
    ItemsForATree packed;
    ArchiveListing listing = listInto(url, password, progress, std::move(stop), packed);
    return {std::move(listing), Node::buildPacked(std::move(packed.items))};
}

} // namespace ArchiveEngine
