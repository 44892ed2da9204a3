#include "LittleEndian.h"
#include "ZipDirectoryMerge.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace LittleEndian;
using ArchiveEngine::mergedZipDirectory;
using ArchiveEngine::StreamSegment;
using ArchiveEngine::ZipStreamEnd;

namespace {

constexpr uint64_t fourGiB = 0x100000000;

// A central directory record for `name` whose local header lies at `offset` in its stream; with
// `wideSizes`, its sizes are in a ZIP64 extra field (as a writer puts them for a large entry).
std::string record(const std::string& name, uint32_t offset, bool wideSizes = false) {
    std::string bytes(46, '\0');
    putLe(bytes.data(), 0x02014b50, 4);
    putLe(bytes.data() + 6, 20, 2);
    putLe(bytes.data() + 20, wideSizes ? 0xFFFFFFFF : 7, 4);
    putLe(bytes.data() + 24, wideSizes ? 0xFFFFFFFF : 7, 4);
    putLe(bytes.data() + 28, name.size(), 2);
    putLe(bytes.data() + 42, offset, 4);
    bytes += name;
    if (wideSizes) {
        std::string extra(20, '\0');
        putLe(extra.data(), 1, 2);
        putLe(extra.data() + 2, 16, 2);
        putLe(extra.data() + 4, 5 * fourGiB, 8);
        putLe(extra.data() + 12, 5 * fourGiB, 8);
        putLe(bytes.data() + 30, extra.size(), 2);
        bytes += extra;
    }
    return bytes;
}

// The end record a writer closes its stream with (its values are replaced by the merge).
std::string endRecord() {
    std::string bytes(22, '\0');
    putLe(bytes.data(), 0x06054b50, 4);
    return bytes;
}

struct Read {
    std::string name;
    uint64_t offset;
    uint16_t needed;
};

// The records of a merged directory, with each local header offset as a reader finds it.
std::vector<Read> readRecords(const std::string& directory, size_t count) {
    std::vector<Read> out;
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        const char* p = directory.data() + at;
        EXPECT_EQ(le32(p), 0x02014b50u);
        const size_t nameLength = le16(p + 28);
        const size_t extraLength = le16(p + 30);
        uint64_t offset = le32(p + 42);
        if (offset == 0xFFFFFFFF) {
            const char* extra = p + 46 + nameLength;
            EXPECT_EQ(le16(extra), 1);
            const size_t skipped = (le32(p + 24) == 0xFFFFFFFF ? 8 : 0) + (le32(p + 20) == 0xFFFFFFFF ? 8 : 0);
            EXPECT_GE(le16(extra + 2), skipped + 8);
            offset = le64(extra + 4 + skipped);
        }
        out.push_back({std::string(p + 46, nameLength), offset, le16(p + 6)});
        at += 46 + nameLength + extraLength + le16(p + 32);
    }
    return out;
}

TEST(ZipDirectoryMergeTest, RecordsFollowTheirEntriesIntoTheFileInFileOrder) {
    // Stream A wrote a@0 and c@50, stream B wrote b@0: the file holds a, b, c.
    const ZipStreamEnd a{record("a", 0) + record("c", 50) + endRecord(), {{0, 0, 50}, {50, 80, 40}}};
    const ZipStreamEnd b{record("b", 0) + endRecord(), {{0, 50, 30}}};
    const std::string merged = mergedZipDirectory({a, b}, 120);
    const auto records = readRecords(merged, 3);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].name, "a");
    EXPECT_EQ(records[0].offset, 0u);
    EXPECT_EQ(records[1].name, "b");
    EXPECT_EQ(records[1].offset, 50u);
    EXPECT_EQ(records[2].name, "c");
    EXPECT_EQ(records[2].offset, 80u);
    const char* end = merged.data() + merged.size() - 22;
    ASSERT_EQ(le32(end), 0x06054b50u);
    EXPECT_EQ(le16(end + 10), 3);
    EXPECT_EQ(le32(end + 12), merged.size() - 22);
    EXPECT_EQ(le32(end + 16), 120u);
}

// An offset that moves past 4 GiB goes into a ZIP64 extra field (added, or after the sizes in the one
// the record has), and the end records gain their ZIP64 forms.
TEST(ZipDirectoryMergeTest, OffsetsPastFourGiBUseZip64) {
    const ZipStreamEnd a{record("small", 0) + endRecord(), {{0, 0, 100}}};
    const ZipStreamEnd b{record("moved", 10) + record("wide", 20, true) + endRecord(),
                         {{0, fourGiB, 10}, {10, fourGiB + 200, 200}}};
    const uint64_t directoryAt = 2 * fourGiB;
    const std::string merged = mergedZipDirectory({a, b}, directoryAt);
    const auto records = readRecords(merged, 3);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].name, "small");
    EXPECT_EQ(records[0].offset, 0u);
    EXPECT_EQ(records[1].name, "moved");
    EXPECT_EQ(records[1].offset, fourGiB + 200);
    EXPECT_EQ(records[1].needed, 45);
    EXPECT_EQ(records[2].name, "wide");
    EXPECT_EQ(records[2].offset, fourGiB + 210);

    const char* end = merged.data() + merged.size() - 22;
    ASSERT_EQ(le32(end), 0x06054b50u);
    EXPECT_EQ(le32(end + 16), 0xFFFFFFFFu);
    const char* locator = end - 20;
    ASSERT_EQ(le32(locator), 0x07064b50u);
    const uint64_t directorySize = merged.size() - 22 - 20 - 56;
    EXPECT_EQ(le64(locator + 8), directoryAt + directorySize);
    const char* zip64 = locator - 56;
    ASSERT_EQ(le32(zip64), 0x06064b50u);
    EXPECT_EQ(le64(zip64 + 32), 3u);
    EXPECT_EQ(le64(zip64 + 40), directorySize);
    EXPECT_EQ(le64(zip64 + 48), directoryAt);
}

TEST(ZipDirectoryMergeTest, AnOffsetOutsideItsStreamIsRefused) {
    const ZipStreamEnd a{record("lost", 500) + endRecord(), {{0, 0, 100}}};
    EXPECT_THROW(mergedZipDirectory({a}, 100), std::runtime_error);
}

} // namespace
