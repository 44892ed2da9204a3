#include "ZipCentralDirectory.h"

#include "LittleEndian.h"
#include "PartFile.h"
#include "PathRules.h"
#include "StoredNames.h"
#include "ZipRecordLayout.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace ZipRecordLayout;

// The fields of one central directory header that the engine uses.
struct ZipRecord {
    std::string_view name; // the stored bytes
    uint16_t flags;
    uint16_t method;     // as recorded: 99 for WinZip AES
    uint16_t dataMethod; // the compression of the data itself, beneath any AES encryption
    std::optional<int64_t> compressedSize;
    std::optional<int64_t> localHeaderOffset;
};

// Layout of the ZIP application note's records; all numbers little-endian.
constexpr size_t longestComment = 65535;
constexpr uint16_t zip64Tag = 0x0001;
constexpr uint16_t aesTag = 0x9901;

using Bytes = std::vector<char>;

using LittleEndian::le16;
using LittleEndian::le32;
using LittleEndian::le64;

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
// that record cannot be read whole. Whether they were replaced.
bool readZip64Location(ArchiveEngine::PartFile& file, uint64_t recordOffset, DirectoryLocation& where) {
    if (recordOffset > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return false;
    try {
        const Bytes record = readAt(file, recordOffset, zip64RecordSize);
        if (record.size() != zip64RecordSize)
            return false;
        where = {le64(record.data() + 32), le64(record.data() + 40), le64(record.data() + 48)};
        return true;
    } catch (const fs::filesystem_error&) {
        return false;
    }
}

// The data of the first extra block tagged `tag`, cut short where the extra field ends; nothing when
// there is no such block.
std::optional<std::span<const char>> extraBlock(std::span<const char> extra, uint16_t tag) {
    size_t pos = 0;
    while (pos <= extra.size() && extra.size() - pos >= 4) {
        const uint16_t length = le16(extra.data() + pos + 2);
        const size_t data = pos + 4;
        if (le16(extra.data() + pos) == tag)
            return extra.subspan(data, std::min<size_t>(length, extra.size() - data));
        pos = data + length;
    }
    return std::nullopt;
}

// A 64-bit field of a central directory header: the 32-bit value at `at`, or, when that is escaped,
// the value of the ZIP64 block of the extra field, where escaped fields follow each other in the
// order uncompressed size, compressed size, local header offset. Nothing when the block is missing or
// too short, and nothing for a value of 2^63 or more, which no signed 64-bit value can hold.
std::optional<int64_t> wideField(const char* header, std::span<const char> extra, size_t at) {
    const uint32_t stored = le32(header + at);
    if (stored != escape32)
        return stored;
    size_t skipped = 0;
    for (size_t field : {size_t{24}, size_t{20}}) { // uncompressed size, compressed size
        if (field == at)
            break;
        if (le32(header + field) == escape32)
            skipped += 8;
    }
    const auto block = extraBlock(extra, zip64Tag);
    if (!block || block->size() < skipped + 8)
        return std::nullopt;
    const uint64_t value = le64(block->data() + skipped);
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return std::nullopt;
    return static_cast<int64_t>(value);
}

// An AES entry names the method of its data in its AES block (version, vendor, strength, method).
uint16_t dataMethod(uint16_t method, std::span<const char> extra) {
    constexpr size_t methodAt = 5;
    if (method != aesMethod)
        return method;
    const auto block = extraBlock(extra, aesTag);
    return block && block->size() >= methodAt + 2 ? le16(block->data() + methodAt) : method;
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

// Walks at most `count` records, handing each to `visit`; damaged data ends the walk with what was
// visited.
void walk(DirectoryStream& directory, uint64_t count, const std::function<void(const ZipRecord&)>& visit) {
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
        const std::span<const char> extra{name + nameLength, extraLength};
        visit({{name, nameLength},
               le16(header + 8),
               le16(header + 10),
               dataMethod(le16(header + 10), extra),
               wideField(header, extra, 20),
               wideField(header, extra, 42)});
        if (!directory.advance(headerSize + nameLength + extraLength + commentLength))
            break;
    }
}

// Where the central directory and the end records of `file` lie; nothing when its end holds no usable
// directory.
std::optional<ZipDirectoryPlace> locate(ArchiveEngine::PartFile& file) {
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
    std::optional<uint64_t> zip64Record;
    if ((where.offset == escape32 || where.count == escape16) && *end >= locatorSize &&
        le32(record - locatorSize) == locatorSignature &&
        readZip64Location(file, le64(record - locatorSize + 8), where))
        zip64Record = le64(record - locatorSize + 8);

    if (where.offset > fileSize || where.size > fileSize - where.offset || where.size > largestDirectory)
        return std::nullopt;
    return ZipDirectoryPlace{where.offset, where.size, where.count, fileSize - tailLength + *end,
                             zip64Record};
}

// Visits the records of the central directory of the file made of `parts` read one after another;
// false when its end holds none.
bool scan(std::vector<fs::path> parts, const std::function<void(const ZipRecord&)>& visit) {
    ArchiveEngine::PartFile file(std::move(parts));
    const std::optional<ZipDirectoryPlace> place = locate(file);
    if (!place)
        return false;
    DirectoryStream directory(file, place->directoryOffset, place->directorySize);
    walk(directory, place->entryCount, visit);
    return true;
}

// Nothing here may fail the operation that asks: every error means "no directory".
bool scanQuietly(std::vector<fs::path> parts, const std::function<void(const ZipRecord&)>& visit) {
    try {
        return scan(std::move(parts), visit);
    } catch (...) {
        return false;
    }
}

} // namespace

std::optional<ZipSizeTable> zipCompressedSizes(const fs::path& url) {
    return zipCompressedSizes(std::vector<fs::path>{url});
}

std::optional<ZipSizeTable> zipCompressedSizes(const std::vector<fs::path>& parts) {
    ZipSizeTable table;
    const bool found = scanQuietly(parts, [&](const ZipRecord& record) {
        // Keyed by the name's bytes as stored, as the listing keeps them, whatever their encoding.
        if (record.compressedSize)
            table.insert_or_assign(ArchiveEngine::normalize(record.name), *record.compressedSize);
    });
    if (!found)
        return std::nullopt;
    return table;
}

namespace {

// What `pick` takes from each record, in the order libarchive reads the entries: the order of their
// local headers, one per offset.
template <typename Value>
std::optional<std::vector<Value>> inReadingOrder(const fs::path& url,
                                                 const std::function<Value(const ZipRecord&)>& pick) {
    std::vector<std::pair<int64_t, Value>> byOffset;
    const bool found = scanQuietly({url}, [&](const ZipRecord& record) {
        byOffset.emplace_back(record.localHeaderOffset.value_or(-1), pick(record));
    });
    if (!found)
        return std::nullopt;
    std::stable_sort(byOffset.begin(), byOffset.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Value> values;
    values.reserve(byOffset.size());
    for (size_t i = 0; i < byOffset.size(); ++i)
        if (i == 0 || byOffset[i].first != byOffset[i - 1].first)
            values.push_back(std::move(byOffset[i].second));
    return values;
}

std::optional<ZipEncryption> encryptionOf(const ZipRecord& record) {
    constexpr uint16_t encryptedFlag = 0x0001;
    if (!(record.flags & encryptedFlag))
        return std::nullopt;
    return record.method == aesMethod ? ZipEncryption::aes256 : ZipEncryption::zipCrypto;
}

} // namespace

std::optional<std::vector<std::string>> zipNamesInReadingOrder(const fs::path& url) {
    return inReadingOrder<std::string>(url, [](const ZipRecord& record) { return std::string(record.name); });
}

std::optional<std::map<size_t, std::string>> zipUnusualNamesInReadingOrder(const fs::path& url) {
    const auto unusual = [](std::string_view name) {
        return name.find('\\') != std::string_view::npos || !ArchiveEngine::isAscii(name);
    };
    const auto names = inReadingOrder<std::optional<std::string>>(url, [&](const ZipRecord& record) {
        return unusual(record.name) ? std::optional<std::string>(record.name) : std::nullopt;
    });
    if (!names)
        return std::nullopt;
    std::map<size_t, std::string> table;
    for (size_t index = 0; index < names->size(); ++index)
        if ((*names)[index])
            table.emplace(index, std::move(*(*names)[index]));
    return table;
}

std::optional<std::vector<uint16_t>> zipMethodsInReadingOrder(const fs::path& url) {
    return inReadingOrder<uint16_t>(url, [](const ZipRecord& record) { return record.dataMethod; });
}

std::optional<std::vector<ZipEntryCoding>> zipCodingsInReadingOrder(const fs::path& url) {
    return inReadingOrder<ZipEntryCoding>(url, [](const ZipRecord& record) {
        return ZipEntryCoding{record.dataMethod, encryptionOf(record)};
    });
}

std::optional<ZipEncryption> zipEncryption(const fs::path& url) {
    std::optional<ZipEncryption> found;
    scanQuietly({url}, [&](const ZipRecord& record) {
        const auto encryption = encryptionOf(record);
        if (encryption == ZipEncryption::aes256 || !found)
            found = encryption;
    });
    return found;
}

std::optional<ZipDirectoryPlace> zipDirectoryPlace(const fs::path& url) {
    try {
        ArchiveEngine::PartFile file({url});
        return locate(file);
    } catch (...) {
        return std::nullopt;
    }
}

void forEachZipDirectoryRecord(const fs::path& url, const ZipDirectoryPlace& place,
                               const std::function<void(std::span<const char>)>& visit) {
    ArchiveEngine::PartFile file({url});
    DirectoryStream directory(file, place.directoryOffset, place.directorySize);
    for (uint64_t record = 0; record < place.entryCount; ++record) {
        const auto fixed = directory.peek(headerSize);
        if (fixed.size() < headerSize || le32(fixed.data()) != headerSignature)
            return;
        const size_t length =
            headerSize + le16(fixed.data() + 28) + le16(fixed.data() + 30) + le16(fixed.data() + 32);
        const auto whole = directory.peek(length);
        if (whole.size() < length)
            return;
        visit(whole);
        directory.advance(length);
    }
}
