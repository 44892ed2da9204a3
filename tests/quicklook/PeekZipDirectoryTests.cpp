// The preview reads a ZIP file's central directory itself, record by record: the same entries as
// libarchive finds, for ZIP files of our writer and of peer tools, and never more records than it shows.

#include "PeekLibarchiveReader.h"
#include "PeekListing.h"
#include "PeekReadError.h"
#include "PeekZipDirectory.h"
#include "QuickLookTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace testsupport;
using quicklooktest::archiveSpec;
using quicklooktest::entryPaths;
using quicklooktest::fileUrl;

namespace {

// What a row shows of an entry, without its random id.
QStringList shownFields(const PeekListing& listing) {
    QStringList rows;
    for (const PeekEntry& entry : listing.entries)
        rows.append(QStringLiteral("%1 size=%2 dir=%3 locked=%4")
                        .arg(entry.path)
                        .arg(entry.size)
                        .arg(entry.isDirectory)
                        .arg(entry.isEncrypted));
    return rows;
}

PeekListing readByLibarchive(const fs::path& path) {
    PeekListing listing;
    const QString text = QString::fromStdString(path.string());
    readWithLibarchive(text, QString::fromStdString(path.filename().string()), PeekReadBudget(), listing);
    listing.sortEntries();
    return listing;
}

void runOrFail(const std::string& command) {
    const CommandResult result = run(command);
    ASSERT_EQ(result.exitCode, 0) << command << "\n" << result.output;
}

// A ZIP of `count` one-byte files "d000/f000000.txt" … (1000 to a folder), stored without compression.
void writeManyEntryZip(const fs::path& path, int count) {
    std::vector<Entry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "d%03d/f%06d.txt", i / 1000, i);
        entries.push_back(Entry::file(name, "x"));
    }
    writeArchive(path, entries, archiveSpec("zip", "", "zip:compression=store"));
}

// Overwrites the signature of the central directory record number `index` (counted from 0); the
// files' contents must not hold a record signature.
void breakDirectoryRecord(const fs::path& path, int index) {
    std::string bytes = readFile(path);
    const std::string signature("PK\x01\x02", 4);
    size_t at = bytes.find(signature);
    for (int i = 0; i < index && at != std::string::npos; ++i)
        at = bytes.find(signature, at + 4);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 2] = 'X';
    writeFile(path, bytes);
}

} // namespace

TEST(PeekZipDirectoryTests, ListsWhatLibarchiveListsForZipFilesOfEveryMaker) {
    TempDir dir;
    const std::vector<Entry> tree = {Entry::dir("docs/"), Entry::file("docs/readme.txt", randomBytes(2500)),
                                     Entry::file("Ünïcødé/naïve.txt", "café"), Entry::file("empty", "")};
    writeArchive(dir / "ours.zip", tree);
    writeArchive(dir / "aes.zip", tree, archiveSpec("zip", "", "zip:encryption=aes256", "pw"));
    writeArchive(dir / "zipcrypto.zip", tree, archiveSpec("zip", "", "zip:encryption=zipcrypt", "pw"));
    for (const Entry& entry : tree) {
        if (entry.type == Entry::Type::directory)
            fs::create_directories(dir / "src" / entry.path);
        else
            writeFile(dir / "src" / entry.path, entry.contents);
    }
    const std::string src = "cd " + shellQuoted(dir / "src") + " && ";
    std::vector<std::string> names = {"ours.zip", "aes.zip", "zipcrypto.zip"};
    if (hasTool("zip")) {
        runOrFail(src + "zip -qr ../infozip.zip . && zip -qr -P pw ../infozip-locked.zip .");
        names.insert(names.end(), {"infozip.zip", "infozip-locked.zip"});
    }
    if (hasTool("7zz")) {
        runOrFail(src + "7zz a -bd -tzip ../sevenzip.zip . >/dev/null");
        names.push_back("sevenzip.zip");
    }
    runOrFail(src + "python3 -c \"import zipfile, os\n"
                    "with zipfile.ZipFile('../python.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                    "    [z.write(os.path.join(r, n), os.path.join(r, n)) for r, ds, fs in os.walk('.') "
                    "for n in ds + fs]\"");
    names.push_back("python.zip");

    for (const std::string& name : names) {
        const PeekListing listing = PeekListing::read(fileUrl(dir / name));
        EXPECT_FALSE(listing.error) << name;
        EXPECT_FALSE(listing.damaged) << name;
        EXPECT_EQ(listing.format, "ZIP") << name;
        EXPECT_EQ(shownFields(listing), shownFields(readByLibarchive(dir / name))) << name;
        EXPECT_TRUE(entryPaths(listing).contains("Ünïcødé/naïve.txt")) << name;
        EXPECT_EQ(listing.hasEncryptedEntry(),
                  name.find("locked") != std::string::npos || name == "aes.zip" || name == "zipcrypto.zip")
            << name;
    }
}

TEST(PeekZipDirectoryTests, ReadsNoRecordPastTheLimit) {
    TempDir dir;
    writeManyEntryZip(dir / "many.zip", 3000);
    // A record far past what is shown is broken: a reader that parses the whole directory fails.
    breakDirectoryRecord(dir / "many.zip", 2900);
    const PeekListing listing = PeekListing::read(fileUrl(dir / "many.zip"));
    EXPECT_FALSE(listing.error);
    EXPECT_FALSE(listing.damaged);
    EXPECT_TRUE(listing.truncated);
    EXPECT_GE(listing.entries.size(), PeekListing::entryLimit);
}

// 70000 entries need the ZIP64 end record; exactly 65535 fill the 16-bit count without one. A record
// far past the limit is broken, so only a directory read from its start lists them.
TEST(PeekZipDirectoryTests, ReadsTheDirectoryOfAHugeCountWithOrWithoutZip64Records) {
    TempDir dir;
    for (const int count : {70000, 65535}) {
        const fs::path zip = dir / ("huge" + std::to_string(count) + ".zip");
        writeManyEntryZip(zip, count);
        const bool hasZip64EndRecord = readFile(zip).find(std::string("PK\x06\x06", 4)) != std::string::npos;
        ASSERT_EQ(hasZip64EndRecord, count > 0xFFFF);
        breakDirectoryRecord(zip, 60000);
        const PeekListing listing = PeekListing::read(fileUrl(zip));
        EXPECT_FALSE(listing.error) << count;
        EXPECT_TRUE(listing.truncated) << count;
        EXPECT_EQ(listing.format, "ZIP");
        ASSERT_GE(listing.entries.size(), 2);
        EXPECT_EQ(listing.entries[0].path, "d000");
        EXPECT_EQ(listing.entries[1].path, "d000/f000000.txt");
        EXPECT_EQ(listing.entries[1].size, 1);
    }
}

TEST(PeekZipDirectoryTests, ABrokenRecordEndsTheListAsDamaged) {
    TempDir dir;
    writeManyEntryZip(dir / "broken.zip", 5);
    breakDirectoryRecord(dir / "broken.zip", 3);
    const PeekListing listing = PeekListing::read(fileUrl(dir / "broken.zip"));
    EXPECT_FALSE(listing.error);
    EXPECT_TRUE(listing.damaged);
    EXPECT_FALSE(listing.truncated);
    EXPECT_EQ(entryPaths(listing),
              QStringList({"d000", "d000/f000000.txt", "d000/f000001.txt", "d000/f000002.txt"}));

    writeManyEntryZip(dir / "first.zip", 5);
    breakDirectoryRecord(dir / "first.zip", 0);
    EXPECT_EQ(PeekListing::read(fileUrl(dir / "first.zip")).error, PeekReadError::unreadable());
}

TEST(PeekZipDirectoryTests, OtherFilesEndingInAZipAreReadByLibarchive) {
    TempDir dir;
    writeArchive(dir / "inner.zip", {Entry::file("inner.txt", "inner")});
    // A tar whose last member is a ZIP: the ZIP's directory lies near the end, but this is a tar.
    writeArchive(dir / "outer.tar",
                 {Entry::file("a.txt", "a"), Entry::file("inner.zip", readFile(dir / "inner.zip"))},
                 archiveSpec("ustar"));
    const PeekListing tar = PeekListing::read(fileUrl(dir / "outer.tar"));
    EXPECT_EQ(tar.format, "TAR");
    EXPECT_EQ(entryPaths(tar), QStringList({"a.txt", "inner.zip"}));

    // Data before the first record (a self-extracting stub): libarchive still finds the entries.
    writeFile(dir / "sfx.zip", "MZ" + randomBytes(3000) + readFile(dir / "inner.zip"));
    const PeekListing sfx = PeekListing::read(fileUrl(dir / "sfx.zip"));
    EXPECT_FALSE(sfx.error);
    EXPECT_EQ(entryPaths(sfx), QStringList({"inner.txt"}));
}

namespace {

template <typename T> std::string littleEndian(T value) {
    std::string bytes;
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes += static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
    return bytes;
}

// A local header signature, then a ZIP64 end record with the directory's `count`, `size` and `start`,
// its locator and a saturated end record: a directory that the file does not hold.
std::string zip64DirectoryClaiming(uint64_t count, uint64_t size, uint64_t start) {
    std::string zip64End = std::string("PK\x06\x06", 4) + littleEndian<uint64_t>(44) +
                           littleEndian<uint16_t>(45) + littleEndian<uint16_t>(45) +
                           littleEndian<uint32_t>(0) + littleEndian<uint32_t>(0) + littleEndian(count) +
                           littleEndian(count) + littleEndian(size) + littleEndian(start);
    const std::string locator = std::string("PK\x06\x07", 4) + littleEndian<uint32_t>(0) +
                                littleEndian<uint64_t>(4) + littleEndian<uint32_t>(1);
    const std::string end = std::string("PK\x05\x06", 4) + littleEndian<uint16_t>(0) +
                            littleEndian<uint16_t>(0) + littleEndian<uint16_t>(0xFFFF) +
                            littleEndian<uint16_t>(0xFFFF) + littleEndian<uint32_t>(0xFFFFFFFF) +
                            littleEndian<uint32_t>(0xFFFFFFFF) + littleEndian<uint16_t>(0);
    return std::string("PK\x03\x04", 4) + zip64End + locator + end;
}

} // namespace

// Directory fields read from the file whose sum does not fit in 64 bits: the directory is not where
// they say, so the file is left to libarchive, without arithmetic that overflows.
TEST(PeekZipDirectoryTests, ADirectoryWhoseFieldsOverflowIsNotFound) {
    struct Case {
        uint64_t count, size, start;
    };
    TempDir dir;
    for (const Case& c : {Case{0, 1ULL << 62, 1ULL << 62}, Case{1, 1ULL << 62, 1ULL << 62},
                          Case{0, 0x7FFFFFFFFFFFFFFFULL, 16}, Case{0, 1ULL << 62, 0x7FFFFFFFFFFFFFF0ULL}}) {
        SCOPED_TRACE(testing::Message() << c.count << " records, " << c.size << " bytes at " << c.start);
        writeFile(dir / "z64.zip", zip64DirectoryClaiming(c.count, c.size, c.start));
        int records = 0;
        const PeekZipDirectory::Outcome outcome = PeekZipDirectory::read(
            QString::fromStdString((dir / "z64.zip").string()), [&](const PeekHeader&) {
                ++records;
                return true;
            });
        EXPECT_EQ(outcome, PeekZipDirectory::Outcome::notFound);
        EXPECT_EQ(records, 0);
        EXPECT_TRUE(PeekListing::read(fileUrl(dir / "z64.zip")).entries.isEmpty());
    }
}
