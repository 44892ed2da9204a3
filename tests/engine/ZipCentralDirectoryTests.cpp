#include "TestSupport.h"
#include "Utf8.h"
#include "ZipCentralDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// Little-endian field writers for hand-made ZIP structures.
std::string le(uint64_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return bytes;
}

struct Record {
    Record(std::string name, uint32_t compressed, uint32_t uncompressed, std::string extra = {},
           std::string comment = {}, uint16_t flags = 0)
        : name(std::move(name)), compressed(compressed), uncompressed(uncompressed), extra(std::move(extra)),
          comment(std::move(comment)), flags(flags) {}
    std::string name;
    uint32_t compressed;
    uint32_t uncompressed;
    std::string extra;
    std::string comment;
    uint16_t flags;
};

std::string centralHeader(const Record& r) {
    return le(0x02014B50, 4) + le(20, 2) + le(20, 2) + le(r.flags, 2) + le(8, 2) + le(0, 4) + le(0, 4) +
           le(r.compressed, 4) + le(r.uncompressed, 4) + le(r.name.size(), 2) + le(r.extra.size(), 2) +
           le(r.comment.size(), 2) + le(0, 2) + le(0, 2) + le(0, 4) + le(0, 4) + r.name + r.extra + r.comment;
}

std::string endRecord(uint64_t count, uint64_t size, uint64_t offset, uint16_t commentLength = 0) {
    return le(0x06054B50, 4) + le(0, 2) + le(0, 2) + le(count, 2) + le(count, 2) + le(size, 4) +
           le(offset, 4) + le(commentLength, 2);
}

std::string zip64Record(uint64_t count, uint64_t size, uint64_t offset) {
    return le(0x06064B50, 4) + le(44, 8) + le(45, 2) + le(45, 2) + le(0, 4) + le(0, 4) + le(count, 8) +
           le(count, 8) + le(size, 8) + le(offset, 8);
}

std::string zip64Locator(uint64_t recordOffset) {
    return le(0x07064B50, 4) + le(0, 4) + le(recordOffset, 8) + le(1, 4);
}

std::string block(uint16_t tag, const std::string& data) {
    return le(tag, 2) + le(data.size(), 2) + data;
}

std::string directoryOf(const std::vector<Record>& records) {
    std::string directory;
    for (const Record& r : records)
        directory += centralHeader(r);
    return directory;
}

// Entry data stand-in, then the directory and a plain end record.
std::string plainZip(const std::vector<Record>& records, std::optional<uint64_t> count = std::nullopt) {
    const std::string data(100, 'x');
    const std::string directory = directoryOf(records);
    return data + directory + endRecord(count.value_or(records.size()), directory.size(), data.size());
}

// A ZIP64 layout: the end record's fields escaped, the real values in the ZIP64 end record.
std::string zip64Zip(const std::vector<Record>& records, uint64_t count) {
    const std::string data(100, 'x');
    const std::string directory = directoryOf(records);
    const uint64_t recordOffset = data.size() + directory.size();
    return data + directory + zip64Record(count, directory.size(), data.size()) + zip64Locator(recordOffset) +
           endRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
}

// Saves a fixture as a seed for the fuzz target when the test run collects a corpus.
void saveSeed(const std::string& name, const std::string& bytes) {
    const char* corpus = std::getenv("OMBRIX_FUZZ_CORPUS_DIR");
    if (!corpus || !*corpus)
        return;
    testsupport::writeFile(fs::path(corpus) / "zip_central_directory" / name, bytes);
}

std::optional<ZipSizeTable> sizesOf(const TempDir& dir, const std::string& bytes) {
    const fs::path file = dir / "fixture.zip";
    testsupport::writeFile(file, bytes);
    return zipCompressedSizes(file);
}

// The compressed sizes unzip reports ("unzip -v": Length Method Size Cmpr Date Time CRC-32 Name).
ZipSizeTable sizesFromUnzip(const fs::path& zip) {
    const auto result = testsupport::run("unzip -v " + testsupport::shellQuoted(zip));
    std::istringstream lines(result.output);
    ZipSizeTable table;
    std::string line;
    int rulers = 0;
    while (std::getline(lines, line)) {
        if (line.starts_with("--------")) {
            ++rulers;
            continue;
        }
        if (rulers != 1)
            continue;
        std::istringstream fields(line);
        std::string length, method, size, ratio, date, time, crc, name;
        fields >> length >> method >> size >> ratio >> date >> time >> crc >> name;
        table[name.ends_with('/') ? name.substr(0, name.size() - 1) : name] = std::stoll(size);
    }
    return table;
}

std::string escapedSizes(uint64_t uncompressed, uint64_t compressed) {
    return block(0x0001, le(uncompressed, 8) + le(compressed, 8));
}

} // namespace

TEST(ZipCentralDirectoryTest, MatchesTheSizesUnzipReports) {
    if (!testsupport::hasTool("unzip"))
        GTEST_SKIP() << "unzip not installed";
    TempDir dir;
    const fs::path zip = dir / "normal.zip";
    testsupport::writeArchive(zip,
                              {testsupport::Entry::dir("docs/"),
                               testsupport::Entry::file("docs/random.bin", testsupport::randomBytes(5000)),
                               testsupport::Entry::file("repetitive.txt", std::string(20000, 'a')),
                               testsupport::Entry::file("empty.txt", "")});
    saveSeed("normal.zip", testsupport::readFile(zip));

    const auto sizes = zipCompressedSizes(zip);
    ASSERT_TRUE(sizes);
    EXPECT_EQ(*sizes, sizesFromUnzip(zip));
    EXPECT_EQ(sizes->size(), 4u);
    EXPECT_LT(sizes->at("repetitive.txt"), 1000);
}

TEST(ZipCentralDirectoryTest, FindsTheEndRecordBehindTheLongestComment) {
    TempDir dir;
    const fs::path zip = dir / "commented.zip";
    testsupport::writeArchive(zip, {testsupport::Entry::file("a.txt", "hello")});
    std::string bytes = testsupport::readFile(zip);
    const auto expected = zipCompressedSizes(zip);
    ASSERT_TRUE(expected);
    ASSERT_EQ(expected->size(), 1u);
    ASSERT_EQ(bytes.compare(bytes.size() - 22, 4, "PK\x05\x06"), 0); // libarchive writes no comment

    const auto withComment = [&](size_t length) {
        std::string commented = bytes;
        commented.replace(commented.size() - 2, 2, le(length & 0xFFFF, 2));
        return commented + std::string(length, 'c');
    };
    saveSeed("commented.zip", withComment(65535));
    EXPECT_EQ(sizesOf(dir, withComment(65535)), expected);
    // One byte more and the end record lies outside the 65,557 bytes searched.
    EXPECT_EQ(sizesOf(dir, withComment(65536)), std::nullopt);
}

TEST(ZipCentralDirectoryTest, TakesTheLastSignatureInTheTailEvenInsideTheComment) {
    const std::vector<Record> records{{"first.txt", 11, 11}, {"second.txt", 22, 22}};
    const std::string data(100, 'x');
    const std::string directory = directoryOf(records);
    // The comment holds a second end record that claims only the first record, then some more text.
    const std::string fake = endRecord(1, directory.size(), data.size());
    const std::string comment = "note " + fake + "0123456789";
    TempDir dir;
    const auto sizes = sizesOf(
        dir, data + directory + endRecord(2, directory.size(), data.size(), comment.size()) + comment);
    EXPECT_EQ(sizes, (ZipSizeTable{{"first.txt", 11}}));
}

TEST(ZipCentralDirectoryTest, TooSmallMissingOrOutOfBoundsGivesNoTable) {
    TempDir dir;
    EXPECT_EQ(zipCompressedSizes(dir / "missing.zip"), std::nullopt);
    EXPECT_EQ(zipCompressedSizes(dir.path()), std::nullopt);
    EXPECT_EQ(sizesOf(dir, endRecord(0, 0, 0).substr(0, 21)), std::nullopt);
    EXPECT_EQ(sizesOf(dir, endRecord(0, 0, 0)), ZipSizeTable{}); // an empty ZIP: 22 bytes, no entries
    EXPECT_EQ(sizesOf(dir, std::string(1000, 'z')), std::nullopt);

    const std::string directory = directoryOf({{"a", 1, 1}});
    EXPECT_EQ(sizesOf(dir, directory + endRecord(1, directory.size(), 23)),
              std::nullopt); // ends past the file
    EXPECT_EQ(sizesOf(dir, directory + endRecord(1, directory.size(), 0xFFFFFF00)), std::nullopt);
}

TEST(ZipCentralDirectoryTest, RefusesADirectoryLargerThanTheBound) {
    // A sparse file just big enough that the directory lies inside it: only the size bound refuses it.
    TempDir dir;
    const fs::path file = dir / "huge.zip";
    const uint64_t size = 0x20000000;
    {
        std::ofstream out(file, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(size));
        const std::string end = endRecord(1, size, 0);
        out.write(end.data(), static_cast<std::streamsize>(end.size()));
    }
    EXPECT_EQ(zipCompressedSizes(file), std::nullopt);
}

// Names are keyed by their stored bytes, as the listing keeps them: a name stored without the UTF-8
// flag in another encoding still finds its size.
TEST(ZipCentralDirectoryTest, NamesAreKeptAsStoredAndNormalisedAndTheLastDuplicateWins) {
    TempDir dir;
    const auto sizes = sizesOf(dir, plainZip({{"dir\\file", 1, 1},
                                              {"./a", 2, 2},
                                              {"dup.txt", 3, 3},
                                              {"caf\xC3\xA9.txt", 4, 4, {}, {}, 0x0800},
                                              {"caf\xE9.txt", 5, 5},
                                              {"folder/", 0, 0, {}, "a record comment"},
                                              {"dup.txt", 6, 6}}));
    const ZipSizeTable expected{
        {"dir/file", 1}, {"a", 2}, {"dup.txt", 6}, {"caf\xC3\xA9.txt", 4}, {"caf\xE9.txt", 5},
        {"folder", 0}};
    EXPECT_EQ(sizes, expected);
}

TEST(ZipCentralDirectoryTest, Zip64EndRecordAndExtraFields) {
    const std::vector<Record> records{
        // Both sizes escaped: the compressed size is the block's second 8 bytes, after an unrelated block.
        {"both.bin", 0xFFFFFFFF, 0xFFFFFFFF,
         block(0x5455, "\x01\x02\x03\x04\x05") + escapedSizes(7, 5000000000)},
        // Only the compressed size escaped: it is the block's first 8 bytes.
        {"compressed-only.bin", 0xFFFFFFFF, 1000, block(0x0001, le(4294967296, 8))},
        {"no-block.bin", 0xFFFFFFFF, 0xFFFFFFFF},
        // Too short for the compressed size; a later, complete block is not consulted.
        {"short-block.bin", 0xFFFFFFFF, 0xFFFFFFFF, block(0x0001, le(1, 8)) + escapedSizes(1, 2)},
        // A block whose length claims more than the extra field holds.
        {"overlong-block.bin", 0xFFFFFFFF, 1000, le(0x0001, 2) + le(16, 2) + le(9, 4)},
        // A size no signed 64-bit value holds is left out.
        {"beyond-int64.bin", 0xFFFFFFFF, 0xFFFFFFFF, escapedSizes(1, uint64_t{1} << 63)},
        {"small.txt", 12, 20},
        {"past-the-count.txt", 13, 13},
    };
    TempDir dir;
    const std::string bytes = zip64Zip(records, records.size() - 1);
    saveSeed("zip64.zip", bytes);
    const ZipSizeTable expected{
        {"both.bin", 5000000000}, {"compressed-only.bin", 4294967296}, {"small.txt", 12}};
    EXPECT_EQ(sizesOf(dir, bytes), expected);
}

TEST(ZipCentralDirectoryTest, Zip64ValuesThatCannotBeUsed) {
    TempDir dir;
    const std::vector<Record> records{{"a.txt", 1, 1}, {"b.txt", 2, 2}};
    const ZipSizeTable both{{"a.txt", 1}, {"b.txt", 2}};
    const std::string data(100, 'x');
    const std::string directory = directoryOf(records);
    const std::string end = endRecord(0xFFFF, directory.size(), data.size());

    // The count is escaped but no locator precedes the end record: the 32-bit values are kept.
    EXPECT_EQ(sizesOf(dir, data + directory + end), both);
    // A locator pointing past the end of the file: the ZIP64 record cannot be read whole.
    EXPECT_EQ(sizesOf(dir, data + directory + zip64Locator(1u << 20) + end), both);
    // A ZIP64 record whose offset and size sum past 2^64 must not wrap around into the file.
    const std::string wrapping = zip64Record(2, 0x100, ~uint64_t{0} - 0x80);
    EXPECT_EQ(sizesOf(dir, data + directory + wrapping + zip64Locator(data.size() + directory.size()) + end),
              std::nullopt);
}

TEST(ZipCentralDirectoryTest, DamagedDirectoryKeepsTheRecordsBeforeTheDamage) {
    std::vector<Record> records;
    for (int i = 0; i < 4; ++i)
        records.push_back({"file" + std::to_string(i), static_cast<uint32_t>(i + 1), 1});
    const ZipSizeTable four{{"file0", 1}, {"file1", 2}, {"file2", 3}, {"file3", 4}};
    const std::string data(100, 'x');
    const std::string whole = directoryOf(records);
    const auto zipWith = [&](const std::string& directory) {
        return data + directory + endRecord(10, directory.size(), data.size());
    };
    TempDir dir;
    // The count says 10; the directory ends after 4 records, or in the fixed part of a fifth.
    EXPECT_EQ(sizesOf(dir, zipWith(whole)), four);
    EXPECT_EQ(sizesOf(dir, zipWith(whole + centralHeader({"file4", 5, 5}).substr(0, 30))), four);
    // A fifth whose name runs past the directory's end.
    EXPECT_EQ(sizesOf(dir, zipWith(whole + centralHeader({"a-long-fifth-name", 5, 5}).substr(0, 50))), four);
    // A fifth with a wrong signature.
    EXPECT_EQ(sizesOf(dir, zipWith(whole + "XXXX" + centralHeader({"file4", 5, 5}).substr(4))), four);
    // A comment length running past the end only ends the walk after the record that carries it.
    records.back().comment = "c";
    std::string overlong = directoryOf(records);
    overlong[overlong.size() - 1 - 46 - 5 + 32] = '\x7F';
    EXPECT_EQ(sizesOf(dir, zipWith(overlong)), four);
}

TEST(Utf8Test, InvalidSequencesBecomeReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"}, // é € 😀
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xC3", r}, // truncated at the end
        {"\xE2\x82"
         "A",
         r + "A"},                           // truncated: one replacement for the maximal subpart
        {"\xC0\xAF", r + r},                 // overlong
        {"\xE0\x80\xAF", r + r + r},         // overlong three-byte form
        {"\xED\xA0\x80", r + r + r},         // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r}, // above U+10FFFF
        {"\x80\xBF", r + r},                 // lone continuations
        {"\xC3\xC3\xA9", r + "\xC3\xA9"},    // the breaking byte starts the next sequence
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(ArchiveEngine::decodeUtf8Lossy(input), expected) << testing::PrintToString(input);
        EXPECT_EQ(ArchiveEngine::isValidUtf8(input), input == expected) << testing::PrintToString(input);
    }
}
