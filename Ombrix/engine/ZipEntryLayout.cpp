#include "ZipEntryLayout.h"

#include "FileHandle.h"
#include "LittleEndian.h"
#include "ZipRecordLayout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <span>

namespace fs = std::filesystem;

namespace ArchiveEngine {
namespace {

using namespace ZipRecordLayout;
using LittleEndian::le16;
using LittleEndian::le32;
using LittleEndian::le64;

constexpr size_t endSearchWindow = 16 * 1024; // libarchive looks for the end record in this tail only
constexpr uint16_t sizesFollowFlag = 0x0008;
constexpr uint64_t largestOffset = std::numeric_limits<int64_t>::max();

// Where the end records say the central directory is.
struct DirectoryClaim {
    uint64_t endOffset = 0;       // the end record
    uint64_t recordedOffset = 0;  // the directory's offset as recorded
    uint64_t searchFrom = 0;      // where the search for its first record starts
    std::string comment;
};

bool hasSignature(std::string_view bytes, size_t at, uint32_t signature) {
    return at + 4 <= bytes.size() && le32(bytes.data() + at) == signature;
}

// The end record's own checks: one disk, the whole directory on it, the directory before the record.
bool readEndRecord(const char* record, uint64_t endOffset, DirectoryClaim& claim) {
    const uint16_t disk = le16(record + 4);
    const uint64_t size = le32(record + 12);
    const uint64_t offset = le32(record + 16);
    if (disk != 0 || le16(record + 6) != disk || le16(record + 10) != le16(record + 8) ||
        offset + size > endOffset)
        return false;
    claim.recordedOffset = offset;
    claim.searchFrom = endOffset - size;
    return true;
}

// The ZIP64 end record that `locator` names, with libarchive's checks (it reads no signature there).
bool readZip64Record(FileHandle& file, uint64_t fileSize, const char* locator, DirectoryClaim& claim) {
    if (le32(locator + 4) != 0 || le32(locator + 16) != 1)
        return false;
    const uint64_t at = le64(locator + 8);
    if (at > fileSize || fileSize - at < zip64RecordSize)
        return false;
    const std::string record = file.readAt(at, zip64RecordSize);
    const uint64_t length = le64(record.data() + 4) + 12;
    if (length < zip64RecordSize || length > endSearchWindow || length > fileSize - at ||
        le32(record.data() + 16) != 0 || le32(record.data() + 20) != 0 ||
        le64(record.data() + 24) != le64(record.data() + 32))
        return false;
    claim.recordedOffset = claim.searchFrom = le64(record.data() + 48);
    return true;
}

// The last end record of the file's final 16 KiB (never one at its very first byte), as libarchive
// takes it; nothing when that one fails its checks.
std::optional<DirectoryClaim> findDirectoryClaim(FileHandle& file, uint64_t fileSize) {
    const size_t window = static_cast<size_t>(std::min<uint64_t>(endSearchWindow, fileSize));
    if (window < endRecordSize + 1)
        return std::nullopt;
    const uint64_t windowStart = fileSize - window;
    const std::string tail = file.readAt(windowStart, window);
    size_t at = window - endRecordSize;
    while (at > 0 && !hasSignature(tail, at, endSignature))
        --at;
    if (at == 0)
        return std::nullopt;
    DirectoryClaim claim;
    claim.endOffset = windowStart + at;
    bool found = readEndRecord(tail.data() + at, claim.endOffset, claim);
    if (at >= locatorSize && hasSignature(tail, at - locatorSize, locatorSignature))
        found = readZip64Record(file, fileSize, tail.data() + at - locatorSize, claim) || found;
    const size_t commentLength = le16(tail.data() + at + endCommentLengthAt);
    if (!found || at + endRecordSize + commentLength > window)
        return std::nullopt;
    claim.comment = tail.substr(at + endRecordSize, commentLength);
    return claim;
}

bool isDirectoryStart(const char* bytes) {
    const uint32_t signature = le32(bytes);
    return signature == headerSignature || signature == endSignature || signature == zip64EndSignature;
}

// The first directory record or end record at or after `from`, searched forward as libarchive does.
std::optional<uint64_t> findDirectoryStart(FileHandle& file, uint64_t from, uint64_t fileSize) {
    constexpr size_t chunk = 1 << 20;
    for (uint64_t at = from; at + 4 <= fileSize; at += chunk - 3) {
        const std::string bytes = file.readAt(at, chunk);
        for (size_t i = 0; i + 4 <= bytes.size(); ++i)
            if (isDirectoryStart(bytes.data() + i))
                return at + i;
        if (bytes.size() < chunk)
            break;
    }
    return std::nullopt;
}

// The fields of a ZIP64 extra block that stand in for escaped 32-bit ones, in their fixed order.
struct WideFields {
    uint64_t uncompressed;
    uint64_t compressed;
    uint64_t offset;
    bool zip64Block = false;
};

// Replaces the escaped values by those of the extra field's ZIP64 block, as libarchive does; false when
// the block lacks one.
bool widen(std::string_view extra, WideFields& fields) {
    for (size_t at = 0; at + 4 <= extra.size();) {
        const uint16_t id = le16(extra.data() + at);
        const size_t length = std::min<size_t>(le16(extra.data() + at + 2), extra.size() - at - 4);
        if (id == zip64ExtraId) {
            fields.zip64Block = true;
            std::string_view block = extra.substr(at + 4, length);
            for (uint64_t* field : {&fields.uncompressed, &fields.compressed, &fields.offset}) {
                if (*field != escape32)
                    continue;
                if (block.size() < 8 || le64(block.data()) > largestOffset)
                    return false;
                *field = le64(block.data());
                block.remove_prefix(8);
            }
            return true;
        }
        at += 4 + length;
    }
    return true;
}

// Reads the central directory records of [start, claim.endOffset): each entry with its record, its
// offset corrected by the shift of the whole archive. Nothing when a record is damaged.
std::optional<std::vector<ZipStoredEntry>> readRecords(const std::string& directory, int64_t correction) {
    std::vector<ZipStoredEntry> entries;
    size_t at = 0;
    while (at < directory.size()) {
        if (hasSignature(directory, at, endSignature) || hasSignature(directory, at, zip64EndSignature))
            break;
        if (!hasSignature(directory, at, headerSignature) || directory.size() - at < headerSize)
            return std::nullopt;
        const char* fixed = directory.data() + at;
        const size_t nameLength = le16(fixed + recordNameLengthAt);
        const size_t extraLength = le16(fixed + recordExtraLengthAt);
        const size_t length = headerSize + nameLength + extraLength + le16(fixed + recordCommentLengthAt);
        if (directory.size() - at < length)
            return std::nullopt;
        ZipStoredEntry entry;
        entry.record = directory.substr(at, length);
        entry.flags = le16(fixed + recordFlagsAt);
        const uint32_t recorded = le32(fixed + 42);
        const int64_t shifted = static_cast<int64_t>(recorded) + correction;
        // libarchive takes the ZIP64 offset where the shifted one is escaped; only an unshifted archive
        // means the same offset by both.
        if (shifted < 0 || (recorded == escape32) != (shifted == escape32))
            return std::nullopt;
        WideFields wide{le32(fixed + 24), le32(fixed + 20), static_cast<uint64_t>(shifted)};
        if (!widen(std::string_view(entry.record).substr(headerSize + nameLength, extraLength), wide))
            return std::nullopt;
        entry.uncompressedSize = wide.uncompressed;
        entry.compressedSize = wide.compressed;
        entry.headerOffset = wide.offset;
        entry.recordedOffset = recorded == escape32 ? wide.offset : recorded;
        entries.push_back(std::move(entry));
        at += length;
    }
    return entries;
}

// The data descriptor after an entry's data: its length when one of its four forms (with or without a
// signature, 32- or 64-bit sizes) holds the record's CRC-32 and sizes; nothing when none does.
std::optional<size_t> descriptorLength(std::string_view bytes, uint32_t crc, const ZipStoredEntry& entry,
                                       bool wideFirst) {
    const auto holds = [&](size_t at, bool wide) {
        const size_t length = at + (wide ? 20 : 12);
        if (bytes.size() < length || le32(bytes.data() + at) != crc)
            return false;
        const char* sizes = bytes.data() + at + 4;
        return wide ? le64(sizes) == entry.compressedSize && le64(sizes + 8) == entry.uncompressedSize
                    : le32(sizes) == entry.compressedSize && le32(sizes + 4) == entry.uncompressedSize;
    };
    const bool withSignature = hasSignature(bytes, 0, descriptorSignature);
    for (const size_t at : {size_t{withSignature ? 4u : 0u}, size_t{0}})
        for (const bool wide : {wideFirst, !wideFirst})
            if (holds(at, wide))
                return at + (wide ? 20 : 12);
    return std::nullopt;
}

// The file read forward through a window of its bytes: the local headers and data descriptors of small
// entries lie close together, so that one read serves many of them.
class WindowedFile {
public:
    explicit WindowedFile(FileHandle& file) : file_(file) {}

    // Reads `length` bytes at `offset`; fewer when the file ends first.
    std::string readAt(uint64_t offset, size_t length) {
        if (offset < start_ || offset - start_ > window_.size() ||
            length > window_.size() - (offset - start_)) {
            window_ = file_.readAt(offset, std::max(length, windowSize));
            start_ = offset;
        }
        return window_.substr(static_cast<size_t>(offset - start_), length);
    }

private:
    static constexpr size_t windowSize = 64 * 1024;
    FileHandle& file_;
    std::string window_;
    uint64_t start_ = 0;
};

// Checks the entry's local header against its record and finds where its data and descriptor end.
bool placeEntry(WindowedFile& file, uint64_t fileSize, ZipStoredEntry& entry) {
    if (entry.headerOffset > fileSize || fileSize - entry.headerOffset < localHeaderSize)
        return false;
    const std::string fixed = file.readAt(entry.headerOffset, localHeaderSize);
    const char* record = entry.record.data();
    const size_t nameLength = le16(fixed.data() + localNameLengthAt);
    const size_t extraLength = le16(fixed.data() + localExtraLengthAt);
    if (le32(fixed.data()) != localSignature || le16(fixed.data() + localFlagsAt) != entry.flags ||
        le16(fixed.data() + 8) != le16(record + recordMethodAt) ||
        nameLength != le16(record + recordNameLengthAt))
        return false;
    const std::string rest = file.readAt(entry.headerOffset + localHeaderSize, nameLength + extraLength);
    if (rest.size() != nameLength + extraLength || rest.compare(0, nameLength, entry.name()) != 0)
        return false;
    WideFields local{le32(fixed.data() + 22), le32(fixed.data() + 18), 0};
    if (!widen(std::string_view(rest).substr(nameLength), local))
        return false;
    const uint32_t crc = le32(record + 16);
    const uint32_t localCrc = le32(fixed.data() + 14);
    const bool sizesFollow = (entry.flags & sizesFollowFlag) != 0;
    const auto agrees = [&](uint64_t value, uint64_t recorded) {
        return value == recorded || (sizesFollow && value == 0);
    };
    if (!agrees(localCrc, crc) || !agrees(local.compressed, entry.compressedSize) ||
        !agrees(local.uncompressed, entry.uncompressedSize))
        return false;
    entry.dataOffset = entry.headerOffset + localHeaderSize + nameLength + extraLength;
    if (entry.compressedSize > fileSize - std::min(entry.dataOffset, fileSize))
        return false;
    entry.end = entry.dataOffset + entry.compressedSize;
    if (sizesFollow) {
        const auto length = descriptorLength(file.readAt(entry.end, 24), crc, entry, local.zip64Block);
        if (!length)
            return false;
        entry.end += *length;
    }
    return entry.end <= fileSize;
}

// Whether the entries, in the order of their local headers, lie one after another, none overlapping
// another or the directory.
bool noneOverlap(const std::vector<ZipStoredEntry>& entries, uint64_t directoryStart) {
    for (size_t i = 0; i < entries.size(); ++i) {
        const uint64_t next = i + 1 < entries.size() ? entries[i + 1].headerOffset : directoryStart;
        if (entries[i].end > next)
            return false;
    }
    return true;
}

// The central directory as libarchive finds it: where it starts, its records, the archive's comment.
struct FoundDirectory {
    uint64_t start = 0;
    std::vector<ZipStoredEntry> entries;
    std::string comment;
};

std::optional<FoundDirectory> readDirectory(FileHandle& file, uint64_t fileSize) {
    const std::optional<DirectoryClaim> claim = findDirectoryClaim(file, fileSize);
    if (!claim || claim->searchFrom > claim->endOffset)
        return std::nullopt;
    const std::optional<uint64_t> start = findDirectoryStart(file, claim->searchFrom, fileSize);
    if (!start || *start > claim->endOffset || claim->endOffset - *start > largestDirectory)
        return std::nullopt;
    const int64_t correction = static_cast<int64_t>(*start) - static_cast<int64_t>(claim->recordedOffset);
    const std::string directory = file.readAt(*start, static_cast<size_t>(claim->endOffset - *start));
    std::optional<std::vector<ZipStoredEntry>> entries = readRecords(directory, correction);
    if (!entries)
        return std::nullopt;
    return FoundDirectory{*start, std::move(*entries), claim->comment};
}

std::optional<ZipLayout> readLayout(const fs::path& url) {
    FileHandle file = openForReading(url);
    const auto fileSize = static_cast<uint64_t>(fs::file_size(url));
    std::optional<FoundDirectory> directory = readDirectory(file, fileSize);
    if (!directory)
        return std::nullopt;
    std::vector<ZipStoredEntry>& entries = directory->entries;
    // In file order, so that the local headers are read forward.
    std::sort(entries.begin(), entries.end(), [](const ZipStoredEntry& a, const ZipStoredEntry& b) {
        return a.headerOffset < b.headerOffset;
    });
    WindowedFile windowed(file);
    for (ZipStoredEntry& entry : entries)
        if (!placeEntry(windowed, fileSize, entry))
            return std::nullopt;
    if (!noneOverlap(entries, directory->start))
        return std::nullopt;
    const uint64_t prefix = entries.empty() ? directory->start : entries.front().headerOffset;
    return ZipLayout{prefix, std::move(entries), std::move(directory->comment)};
}

} // namespace

std::string_view ZipStoredEntry::name() const {
    return std::string_view(record).substr(headerSize, le16(record.data() + recordNameLengthAt));
}

std::optional<ZipLayout> zipLayout(const fs::path& url) {
    try {
        return readLayout(url);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::vector<ZipStoredEntry>> zipDirectoryRecords(const fs::path& url) {
    try {
        FileHandle file = openForReading(url);
        std::optional<FoundDirectory> directory =
            readDirectory(file, static_cast<uint64_t>(fs::file_size(url)));
        if (!directory)
            return std::nullopt;
        return std::move(directory->entries);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace ArchiveEngine
