/*
 * Joins the central directories of several ZIP streams into one. Each stream's directory is cut
 * into records, and each record's local header offset is translated through that stream's segments
 * and written back. The records are then sorted by file position, joined and closed with newly
 * built end records; the streams' own end records are dropped. All of it works on strings in
 * memory, and a record cut short or an offset outside the segments throws.
 */
#include "ZipDirectoryMerge.h"

#include "LittleEndian.h"
#include "ZipRecordLayout.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

using namespace LittleEndian;

namespace ArchiveEngine {
namespace {

using namespace ZipRecordLayout;

// The largest values of the 32-bit and 16-bit fields double as escapes: they send a reader to the
// ZIP64 value, so a real value equal to one needs ZIP64 too.
constexpr uint64_t wide32 = 0xFFFFFFFF;
constexpr uint64_t wide16 = 0xFFFF;
// Offsets of the central directory record's fields.
constexpr size_t neededVersionField = 6;
constexpr size_t compressedSizeField = 20;
constexpr size_t uncompressedSizeField = 24;
constexpr size_t extraLengthField = 30;
constexpr size_t offsetField = 42;

// The offset is kept beside the bytes that already hold it, so that sorting needn't decode it
// again.
struct Record {
    uint64_t fileOffset;
    std::string bytes;
};

// The segments follow each other in the stream's order, so the one holding an offset is found by halves.
uint64_t fileOffsetOf(uint64_t streamOffset, const std::vector<StreamSegment>& segments) {
    // Finds the first segment starting past the offset; the one before it is the only candidate.
    // With segments at 0 (length 100) and 100 (length 50, file offset 500), offset 120 gives 520
    // and offset 150 throws.
    const auto after = std::upper_bound(
        segments.begin(), segments.end(), streamOffset,
        [](uint64_t offset, const StreamSegment& segment) { return offset < segment.streamOffset; });
    if (after != segments.begin()) {
        const StreamSegment& segment = *std::prev(after);
        if (streamOffset - segment.streamOffset < segment.length)
            return segment.fileOffset + (streamOffset - segment.streamOffset);
    }
    throw std::runtime_error("a ZIP entry lies outside what its stream wrote");
}

// Where the local header offset sits in the record's ZIP64 extra field, or 0 when it has none there.
size_t zip64OffsetPlace(const std::string& record) {
    const size_t nameLength = le16(record.data() + 28);
    const size_t extraLength = le16(record.data() + extraLengthField);
    size_t at = headerSize + nameLength;
    const size_t end = at + extraLength;
    while (at + 4 <= end) {
        const uint16_t id = le16(record.data() + at);
        const size_t length = le16(record.data() + at + 2);
        if (id == zip64ExtraId) {
            size_t place = at + 4;
            // A size takes 8 bytes in the block only when its 32-bit field is escaped, so with
            // both escaped the offset sits 16 bytes in.
            place += le32(record.data() + uncompressedSizeField) == wide32 ? 8 : 0;
            place += le32(record.data() + compressedSizeField) == wide32 ? 8 : 0;
            return place + 8 <= at + 4 + length ? place : 0;
        }
        at += 4 + length;
    }
    return 0;
}

// Puts the file offset into the record: in its 32-bit field when it fits and the record keeps none
// in a ZIP64 extra field, else in that field, which is added (or extended) as needed.
void setOffset(std::string& record, uint64_t offset) {
    // An offset already held in ZIP64 form stays there even when small, so the record keeps its
    // length. readRecords has checked that the place exists; a 0 here would overwrite the
    // signature.
    if (le32(record.data() + offsetField) == wide32) {
        putLe(record.data() + zip64OffsetPlace(record), offset, 8);
        return;
    }
    if (offset < wide32) {
        putLe(record.data() + offsetField, offset, 4);
        return;
    }
    const size_t nameLength = le16(record.data() + 28);
    const size_t extraLength = le16(record.data() + extraLengthField);
    size_t at = headerSize + nameLength;
    const size_t end = at + extraLength;
    char wide[8];
    putLe(wide, offset, 8);
    while (at + 4 <= end && le16(record.data() + at) != zip64ExtraId)
        at += 4 + le16(record.data() + at + 2);
    if (at + 4 <= end) { // the sizes' ZIP64 field: the offset follows them
        const size_t length = le16(record.data() + at + 2);
        // Both lengths must grow with the insertion: a block of 16 bytes becomes 24, and an extra
        // field of 20 becomes 28.
        record.insert(at + 4 + length, wide, 8);
        putLe(record.data() + at + 2, length + 8, 2);
        putLe(record.data() + extraLengthField, extraLength + 8, 2);
    } else {
        char field[12];
        putLe(field, zip64ExtraId, 2);
        putLe(field + 2, 8, 2);
        std::copy(wide, wide + 8, field + 4);
        record.insert(end, field, 12);
        putLe(record.data() + extraLengthField, extraLength + 12, 2);
    }
    putLe(record.data() + offsetField, wide32, 4);
    // ZIP64 needs version 4.5, written as 45; a higher requirement is kept.
    putLe(record.data() + neededVersionField, std::max<uint64_t>(le16(record.data() + neededVersionField), 45), 2);
}

void readRecords(const ZipStreamEnd& stream, std::vector<Record>& records) {
    const std::string& bytes = stream.directory;
    size_t at = 0;
    while (at + 4 <= bytes.size() && le32(bytes.data() + at) == headerSignature) {
        if (at + headerSize > bytes.size())
            throw std::runtime_error("a ZIP central directory record is cut short");
        const char* fixed = bytes.data() + at;
        const size_t length = headerSize + le16(fixed + 28) + le16(fixed + 30) + le16(fixed + 32);
        if (at + length > bytes.size())
            throw std::runtime_error("a ZIP central directory record is cut short");
        std::string record = bytes.substr(at, length);
        const size_t wide = le32(fixed + offsetField) == wide32 ? zip64OffsetPlace(record) : 0;
        if (le32(fixed + offsetField) == wide32 && wide == 0)
            throw std::runtime_error("a ZIP central directory record lacks its offset");
        // Must be read before setOffset overwrites it.
        const uint64_t streamOffset = wide != 0 ? le64(record.data() + wide) : le32(fixed + offsetField);
        const uint64_t fileOffset = fileOffsetOf(streamOffset, stream.segments);
        setOffset(record, fileOffset);
        records.push_back({fileOffset, std::move(record)});
        // Steps by the length in the source, since setOffset may have made the copy longer.
        at += length;
    }
}

void append(std::string& out, uint64_t value, int width) {
    char bytes[8];
    putLe(bytes, value, width);
    out.append(bytes, static_cast<size_t>(width));
}

void appendEndRecords(std::string& out, uint64_t count, uint64_t size, uint64_t offset) {
    const uint64_t zip64At = offset + size;
    // With 70000 entries the ZIP64 record holds 70000 and the plain end record 65535.
    if (count >= wide16 || size >= wide32 || offset >= wide32) {
        append(out, zip64EndSignature, 4);
        append(out, 44, 8); // the rest of the record
        append(out, 45, 2); // made by
        append(out, 45, 2); // needed
        append(out, 0, 4);
        append(out, 0, 4);
        append(out, count, 8);
        append(out, count, 8);
        append(out, size, 8);
        append(out, offset, 8);
        append(out, locatorSignature, 4);
        append(out, 0, 4);
        append(out, zip64At, 8);
        append(out, 1, 4);
    }
    append(out, endSignature, 4);
    append(out, 0, 2);
    append(out, 0, 2);
    append(out, std::min(count, wide16), 2);
    append(out, std::min(count, wide16), 2);
    append(out, std::min(size, wide32), 4);
    append(out, std::min(offset, wide32), 4);
    // writeCopiedZip patches this length, counting back from the end of the string, so the end
    // record must stay last.
    append(out, 0, 2); // no comment
}

} // namespace

std::string mergedZipDirectory(const std::vector<ZipStreamEnd>& streams, uint64_t directoryOffset) {
    std::vector<Record> records;
    for (const ZipStreamEnd& stream : streams)
        readRecords(stream, records);
    // Records with equal offsets stay in stream order.
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.fileOffset < b.fileOffset; });
    std::string out;
    for (const Record& record : records)
        out += record.bytes;
    // The size is taken before the call appends anything, so it covers the records alone.
    appendEndRecords(out, records.size(), out.size(), directoryOffset);
    return out;
}

} // namespace ArchiveEngine
