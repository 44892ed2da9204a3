#include "ZipCentralDirectory.h"

#include "PartFile.h"
#include "PathRules.h"
#include "Utf8.h"

#include <algorithm>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Layout of the ZIP application note's records; all numbers little-endian.
constexpr size_t endRecordSize = 22;
constexpr size_t longestComment = 65535;
constexpr size_t locatorSize = 20;
constexpr size_t zip64RecordSize = 56;
constexpr size_t headerSize = 46;
constexpr uint64_t largestDirectory = 0x1FFFFFFF;
constexpr uint32_t endSignature = 0x06054B50;
constexpr uint32_t locatorSignature = 0x07064B50;
constexpr uint32_t headerSignature = 0x02014B50;
constexpr uint16_t zip64Tag = 0x0001;
constexpr uint32_t escape32 = 0xFFFFFFFF;
constexpr uint16_t escape16 = 0xFFFF;

using Bytes = std::vector<char>;

uint64_t littleEndian(const char* p, int width) {
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(p[i]);
    return value;
}
uint16_t le16(const char* p) {
    return static_cast<uint16_t>(littleEndian(p, 2));
}
uint32_t le32(const char* p) {
    return static_cast<uint32_t>(littleEndian(p, 4));
}
uint64_t le64(const char* p) {
    return littleEndian(p, 8);
}

// Reads up to `length` bytes at `offset`; the result holds what actually came back.
Bytes readAt(ArchiveEngine::PartFile& file, uint64_t offset, size_t length) {
    Bytes bytes(length);
    file.seek(static_cast<int64_t>(offset));
    bytes.resize(file.read(bytes));
    return bytes;
}

struct DirectoryLocation {
    uint64_t count = 0;
    uint64_t size = 0;
    uint64_t offset = 0;
};

// The position of the last end-record signature that leaves room for a whole end record.
std::optional<size_t> findEndRecord(const Bytes& tail) {
    for (size_t pos = tail.size() - endRecordSize + 1; pos-- > 0;)
        if (le32(tail.data() + pos) == endSignature)
            return pos;
    return std::nullopt;
}

// Replaces the 32-bit values by those of the ZIP64 end record the locator points at; keeps them when
// that record cannot be read whole.
void readZip64Location(ArchiveEngine::PartFile& file, uint64_t recordOffset, DirectoryLocation& where) {
    if (recordOffset > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return;
    try {
        const Bytes record = readAt(file, recordOffset, zip64RecordSize);
        if (record.size() == zip64RecordSize)
            where = {le64(record.data() + 32), le64(record.data() + 40), le64(record.data() + 48)};
    } catch (const fs::filesystem_error&) {
    }
}

// The compressed size a central directory header gives, from the ZIP64 block of its extra field when
// the 32-bit field is escaped. Nothing when the block is missing or too short, and nothing for a
// size of 2^63 or more, which no signed 64-bit table value can hold.
std::optional<int64_t> compressedSize(const char* header, std::span<const char> extra) {
    const uint32_t stored = le32(header + 20);
    if (stored != escape32)
        return stored;
    const size_t skipped = le32(header + 24) == escape32 ? 8 : 0;
    size_t pos = 0;
    while (pos <= extra.size() && extra.size() - pos >= 4) {
        const uint16_t tag = le16(extra.data() + pos);
        const uint16_t length = le16(extra.data() + pos + 2);
        const size_t data = pos + 4;
        if (tag == zip64Tag) {
            if (length < skipped + 8 || extra.size() - data < skipped + 8)
                return std::nullopt;
            const uint64_t value = le64(extra.data() + data + skipped);
            if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return std::nullopt;
            return static_cast<int64_t>(value);
        }
        pos = data + length;
    }
    return std::nullopt;
}

// The central directory, read front to back through a fixed window instead of whole, so a directory of
// half a million records costs no more memory than the table it fills.
class DirectoryStream {
public:
    DirectoryStream(ArchiveEngine::PartFile& file, uint64_t offset, uint64_t size)
        : file_(file), unread_(size), window_(static_cast<size_t>(std::min<uint64_t>(windowSize, size))) {
        file_.seek(static_cast<int64_t>(offset));
    }

    // The next `length` bytes without consuming them; fewer when the directory (or file) ends first.
    std::span<const char> peek(size_t length) {
        if (end_ - begin_ < length)
            refill(length);
        return {window_.data() + begin_, std::min(length, end_ - begin_)};
    }

    // Consumes `length` bytes; returns false when the directory ends first.
    bool advance(uint64_t length) {
        while (length > 0) {
            const size_t available = end_ - begin_;
            if (available == 0 && !refill(1))
                return false;
            const size_t step = static_cast<size_t>(std::min<uint64_t>(length, end_ - begin_));
            begin_ += step;
            length -= step;
        }
        return true;
    }

private:
    // Larger than any record (46 fixed bytes and three 16-bit lengths), so a whole one always fits.
    static constexpr size_t windowSize = 1 << 20;

    bool refill(size_t wanted) {
        std::copy(window_.begin() + static_cast<ptrdiff_t>(begin_),
                  window_.begin() + static_cast<ptrdiff_t>(end_), window_.begin());
        end_ -= begin_;
        begin_ = 0;
        const size_t room = static_cast<size_t>(std::min<uint64_t>(window_.size() - end_, unread_));
        const size_t got = file_.read({window_.data() + end_, room});
        end_ += got;
        unread_ = got < room ? 0 : unread_ - got;
        return end_ >= wanted;
    }

    ArchiveEngine::PartFile& file_;
    uint64_t unread_;
    Bytes window_;
    size_t begin_ = 0;
    size_t end_ = 0;
};

// Walks at most `count` records; damaged data ends the walk with what was collected.
ZipSizeTable walk(DirectoryStream& directory, uint64_t directorySize, uint64_t count) {
    ZipSizeTable table;
    table.reserve(static_cast<size_t>(std::min<uint64_t>(count, directorySize / headerSize)));
    for (uint64_t record = 0; record < count; ++record) {
        const auto fixed = directory.peek(headerSize);
        if (fixed.size() < headerSize || le32(fixed.data()) != headerSignature)
            break;
        const size_t nameLength = le16(fixed.data() + 28);
        const size_t extraLength = le16(fixed.data() + 30);
        const size_t commentLength = le16(fixed.data() + 32);
        const auto whole = directory.peek(headerSize + nameLength + extraLength);
        if (whole.size() < headerSize + nameLength + extraLength)
            break;
        const char* header = whole.data();
        const char* name = header + headerSize;
        if (const auto size = compressedSize(header, {name + nameLength, extraLength}))
            table.insert_or_assign(
                ArchiveEngine::normalize(ArchiveEngine::decodeUtf8Lossy({name, nameLength})), *size);
        if (!directory.advance(headerSize + nameLength + extraLength + commentLength))
            break;
    }
    return table;
}

std::optional<ZipSizeTable> scan(std::vector<fs::path> parts) {
    ArchiveEngine::PartFile file(std::move(parts));
    const auto fileSize = static_cast<uint64_t>(file.size());
    if (fileSize < endRecordSize)
        return std::nullopt;
    const size_t tailLength = std::min<uint64_t>(fileSize, endRecordSize + longestComment);
    const Bytes tail = readAt(file, fileSize - tailLength, tailLength);
    if (tail.size() < endRecordSize)
        return std::nullopt;
    const auto end = findEndRecord(tail);
    if (!end)
        return std::nullopt;

    const char* record = tail.data() + *end;
    DirectoryLocation where{le16(record + 10), le32(record + 12), le32(record + 16)};
    if ((where.offset == escape32 || where.count == escape16) && *end >= locatorSize &&
        le32(record - locatorSize) == locatorSignature)
        readZip64Location(file, le64(record - locatorSize + 8), where);

    if (where.offset > fileSize || where.size > fileSize - where.offset || where.size > largestDirectory)
        return std::nullopt;
    DirectoryStream directory(file, where.offset, where.size);
    return walk(directory, where.size, where.count);
}

} // namespace

std::optional<ZipSizeTable> zipCompressedSizes(const fs::path& url) {
    return zipCompressedSizes(std::vector<fs::path>{url});
}

std::optional<ZipSizeTable> zipCompressedSizes(const std::vector<fs::path>& parts) {
    // Nothing here may fail the listing that asks: every error means "no table".
    try {
        return scan(parts);
    } catch (...) {
        return std::nullopt;
    }
}
