// The preview's own archive reader: limit, added folders, duplicates, junk, labels, raw streams,
// errors and order.

#include "PeekEntryPath.h"
#include "PeekFormatLabel.h"
#include "PeekListing.h"
#include "PeekReadError.h"
#include "QuickLookTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

using namespace testsupport;
using quicklooktest::archiveSpec;
using quicklooktest::entryPaths;
using quicklooktest::fileUrl;
using quicklooktest::writeDeepNameArchives;
using quicklooktest::writeHeaderBombs;

namespace {

// `count` empty files "f0000" … in a tar archive.
std::vector<Entry> numberedFiles(int count) {
    std::vector<Entry> entries;
    // The number is padded with zeros to four digits, so 7 gives "f0007". No two names are alike,
    // and each file therefore takes exactly one row.
    for (int i = 0; i < count; ++i)
        entries.push_back(
            Entry::file(QStringLiteral("f%1").arg(i, 4, 10, QLatin1Char('0')).toStdString(), {}));
    return entries;
}

// Writes the archive and reads it back from disk with the default budget. The file stays in `dir`,
// so a test can read it again under another budget. The name matters beyond the path, since the
// label and the row of a raw stream are derived from it.
PeekListing listArchive(const TempDir& dir, const std::string& name, const std::vector<Entry>& entries,
                        const ArchiveSpec& spec = archiveSpec("ustar")) {
    writeArchive(dir / name, entries, spec);
    return PeekListing::read(fileUrl(dir / name));
}

// Matches the whole cleaned path and returns null when there is none. The pointer leads into
// `listing.entries`, so it holds only while that listing lives unchanged.
const PeekEntry* find(const PeekListing& listing, const QString& path) {
    for (const PeekEntry& entry : listing.entries) {
        if (entry.path == path)
            return &entry;
    }
    return nullptr;
}

} // namespace

// The limit is 2000 rows. Reaching it sets `truncated` even if the archive ends right there, so
// the flag means that reading stopped at the limit, not that something is known to be missing.
// With 1999 rows the end of the archive is reached and the flag stays clear.
TEST(PeekListingTests, StopsAtTheLimitEvenWhenNothingIsMissing) {
    TempDir dir;
    const PeekListing exact = listArchive(dir, "exact.tar", numberedFiles(2000));
    EXPECT_EQ(exact.entries.size(), 2000);
    EXPECT_TRUE(exact.truncated);
    EXPECT_FALSE(exact.error);

    const PeekListing below = listArchive(dir, "below.tar", numberedFiles(1999));
    EXPECT_EQ(below.entries.size(), 1999);
    EXPECT_FALSE(below.truncated);
}

TEST(PeekListingTests, NoHeaderTakesTheListPastTheLimit) {
    TempDir dir;
    // 1999 files leave room for one row. "x/y/z.txt" would need three, for "x", "x/y" and itself,
    // so only "x" gets in, and "after.txt" is not listed at all.
    std::vector<Entry> entries = numberedFiles(1999);
    entries.push_back(Entry::file("x/y/z.txt", "z"));
    entries.push_back(Entry::file("after.txt", "never read"));
    const PeekListing listing = listArchive(dir, "overshoot.tar", entries);
    EXPECT_EQ(listing.entries.size(), 2000);
    EXPECT_TRUE(listing.truncated);
    EXPECT_NE(find(listing, "x"), nullptr);
    EXPECT_EQ(find(listing, "x/y"), nullptr);
    EXPECT_EQ(find(listing, "x/y/z.txt"), nullptr);
    EXPECT_EQ(find(listing, "after.txt"), nullptr);
}

// Names far deeper than a row can show, as Python writes them: the list holds the folders the preview
// shows, marked partial, and one such name costs no more than that however deep it is.
TEST(PeekListingTests, CutsNamesDeeperThanThePreviewShows) {
    TempDir dir;
    QStringList shown;
    // Depth 1 gives "a", depth 3 gives "a/a/a": one row for each folder level down to the deepest
    // one shown.
    for (qsizetype depth = 1; depth <= maxShownPathDepth; ++depth)
        shown.append(QStringLiteral("a/").repeated(depth - 1) + QStringLiteral("a"));
    for (const std::string& name : writeDeepNameArchives(dir.path())) {
        SCOPED_TRACE(name);
        const PeekListing listing = PeekListing::read(fileUrl(dir / name));
        EXPECT_FALSE(listing.error);
        EXPECT_TRUE(listing.truncated);
        EXPECT_EQ(entryPaths(listing), shown);
        EXPECT_EQ(listing.fileCount(), 0); // the file lies deeper than what is shown
    }
}

// A name longer than a row can show keeps the leading folders that fit; a single name too long on its
// own is cut after its last whole character that fits, and stays the entry it names.
TEST(PeekListingTests, CutsNamesLongerThanThePreviewShows) {
    TempDir dir;
    const std::string longName = std::string(maxShownPathBytes - 1, 'n') + "é.txt"; // "é" straddles the cut
    const PeekListing listing =
        listArchive(dir, "long.tar",
                    {Entry::file("d/" + longName, "12345"), Entry::file(longName, "123"),
                     Entry::file("short/fits.txt", "1")},
                    archiveSpec("pax"));
    EXPECT_FALSE(listing.error);
    EXPECT_TRUE(listing.truncated);
    // "é" takes two bytes in UTF-8 and only one more fits after the n's, so the cut falls before
    // it and everything behind it goes too. What is left is one byte shorter than the maximum.
    const QString cutName(maxShownPathBytes - 1, QLatin1Char('n'));
    EXPECT_EQ(entryPaths(listing), QStringList({"d", cutName, "short", "short/fits.txt"}));
    ASSERT_NE(find(listing, cutName), nullptr);
    EXPECT_FALSE(find(listing, cutName)->isDirectory);
    // Size 3 shows that this row comes from the top-level file. The one inside "d" holds 5 bytes
    // and left only its folder behind.
    EXPECT_EQ(find(listing, cutName)->size, 3);

    // The same short name without the long ones leaves the flag clear, so it was the cut names
    // that set it above.
    const PeekListing fitting = listArchive(dir, "fits.tar", {Entry::file("short/fits.txt", "1")});
    EXPECT_FALSE(fitting.truncated);
}

// A few kilobytes that declare gigabytes, which must be decompressed to be passed: what passing them
// decompresses, and the time it takes, are counted, and the list ends, partial, once either is spent.
TEST(PeekListingTests, ABudgetEndsTheReadOfDataThatMustBeDecompressedToBePassed) {
    TempDir dir;
    writeLongTarBz2(dir / "long.tar.bz2", (int64_t{8} << 30) - 512); // half a minute to pass whole
    // Each budget makes one limit tight and the other too wide to matter, so each is seen to end
    // the read by itself: 16 MiB with an hour to spend, then 50 ms with no practical limit on
    // bytes.
    const PeekReadBudget budgets[] = {
        {.decompressedBytes = int64_t{16} << 20, .time = std::chrono::hours(1)},
        {.decompressedBytes = std::numeric_limits<qint64>::max(), .time = std::chrono::milliseconds(50)},
    };
    for (const PeekReadBudget& budget : budgets) {
        const PeekListing listing = PeekListing::read(fileUrl(dir / "long.tar.bz2"), budget);
        EXPECT_FALSE(listing.error);
        EXPECT_FALSE(listing.damaged);
        EXPECT_TRUE(listing.truncated);
        // The header comes before the data, so the file is already listed when passing its
        // contents uses up the budget.
        EXPECT_EQ(entryPaths(listing), QStringList({"big.bin"}));
    }

    // Only decompressed bytes count: the same entries stored plainly pass within any budget.
    const std::vector<Entry> entries = {Entry::file("a", randomBytes(4 << 20)), Entry::file("b", "b")};
    // The budget is 1 MiB and "a" holds 4 MiB. In the gzipped tar, "a" is listed from its header,
    // but passing its data overspends the budget before "b" is reached. In the plain tar the same
    // 4 MiB are not decompressed and cost nothing, so both are listed.
    const PeekReadBudget small{.decompressedBytes = 1 << 20};
    const PeekListing gzipped = listArchive(dir, "two.tar.gz", entries, archiveSpec("pax", "gzip"));
    EXPECT_EQ(entryPaths(gzipped), QStringList({"a", "b"}));
    EXPECT_FALSE(gzipped.truncated);
    const PeekListing cut = PeekListing::read(fileUrl(dir / "two.tar.gz"), small);
    EXPECT_EQ(entryPaths(cut), QStringList({"a"}));
    EXPECT_TRUE(cut.truncated);
    writeArchive(dir / "two.tar", entries, archiveSpec("pax"));
    const PeekListing stored = PeekListing::read(fileUrl(dir / "two.tar"), small);
    EXPECT_EQ(entryPaths(stored), QStringList({"a", "b"}));
    EXPECT_FALSE(stored.truncated);
}

// A ZIP written as a stream, without a directory, must be inflated to find where an entry ends: what
// its entries inflate to is counted like any decompressed data.
TEST(PeekListingTests, ABudgetEndsTheReadOfAZipWithoutADirectory) {
    TempDir dir;
    // Flag 8 in the local header means that checksum and sizes follow the data, which is why they
    // are written as 0 there and repeated properly in the record after it. No central directory is
    // written. The first entry inflates to 64 times 1 MiB, though it takes up little space when
    // packed.
    const std::string script = R"(
import struct, sys, zlib
def entry(out, name, data, count):
    out.write(struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 8, 8, 0, 0, 0, 0, 0, len(name), 0) + name)
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    crc, packed = 0, 0
    for _ in range(count):
        crc = zlib.crc32(data, crc)
        piece = c.compress(data)
        packed += len(piece)
        out.write(piece)
    piece = c.flush()
    out.write(piece)
    out.write(struct.pack('<IIII', 0x08074b50, crc, packed + len(piece), len(data) * count))
with open(sys.argv[1], 'wb') as out:
    entry(out, b'zeros.bin', bytes(1 << 20), 64)
    entry(out, b'small.txt', b'hello', 1)
)";
    ASSERT_EQ(run("python3 -c " + shellQuoted(script) + " " + shellQuoted(dir / "stream.zip")).exitCode, 0);
    // The default budget covers all 64 MiB, so this read shows that the file itself is sound and
    // that a shorter list below is due to the budget.
    const PeekListing whole = PeekListing::read(fileUrl(dir / "stream.zip"));
    EXPECT_EQ(entryPaths(whole), QStringList({"small.txt", "zeros.bin"}));
    EXPECT_FALSE(whole.truncated);

    // 16 MiB run out inside the 64 MiB of "zeros.bin". Its row stays, and "small.txt" behind it is
    // not reached. This counts as a partial list, neither as an error nor as damage.
    const PeekListing cut = PeekListing::read(fileUrl(dir / "stream.zip"), {.decompressedBytes = 16 << 20});
    EXPECT_FALSE(cut.error);
    EXPECT_FALSE(cut.damaged);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(entryPaths(cut), QStringList({"zeros.bin"}));
}

// A header that asks for more memory than the budget leaves ends the list there, partial, whatever
// the format; what was read before it stays.
TEST(PeekListingTests, AHeaderThatAsksForMoreMemoryThanTheBudgetEndsTheList) {
    TempDir dir;
    for (const std::string& name : writeHeaderBombs(dir.path())) {
        SCOPED_TRACE(name);
        const PeekListing listing = PeekListing::read(fileUrl(dir / name));
        EXPECT_FALSE(listing.error);
        EXPECT_TRUE(listing.truncated);
        // The list is empty here as it is for a file that cannot be opened, but there `error` is
        // set. Here only `truncated` tells that something was left out.
        EXPECT_TRUE(listing.entries.isEmpty());
    }
}

TEST(PeekListingTests, AddsMissingParentsAndTheFirstEntryOfAPathWins) {
    TempDir dir;
    const PeekListing listing =
        listArchive(dir, "parents.tar",
                    {Entry::file("a/b/c.txt", "12345"), Entry::dir("a/"),
                     Entry::file("./docs/readme", "first"), Entry::file("docs/readme", "second, longer")});
    // "a/b/c.txt" adds "a" and "a/b" before the archive's own "a/" comes, which then adds no
    // second row. "./docs/readme" is cleaned to "docs/readme", so the later entry of that name is
    // a duplicate and is dropped.
    EXPECT_EQ(entryPaths(listing), QStringList({"a", "a/b", "a/b/c.txt", "docs", "docs/readme"}));
    for (const QString folder : {"a", "a/b", "docs"}) {
        const PeekEntry* entry = find(listing, folder);
        ASSERT_NE(entry, nullptr) << folder.toStdString();
        EXPECT_TRUE(entry->isDirectory);
        EXPECT_EQ(entry->size, 0);
        EXPECT_FALSE(entry->isEncrypted);
    }
    EXPECT_EQ(find(listing, "a/b/c.txt")->size, 5);
    // 5 is the length of "first"; the dropped duplicate is longer. Added folders do not count as
    // files, which leaves two.
    EXPECT_EQ(find(listing, "docs/readme")->size, 5);
    EXPECT_EQ(listing.fileCount(), 2);
}

TEST(PeekListingTests, SkipsOnlyTopLevelMacMetadataAndFinderFiles) {
    TempDir dir;
    const PeekListing listing = listArchive(
        dir, "junk.tar",
        {Entry::file("docs/.DS_Store", "x"), Entry::file("__MACOSX/._a", "x"),
         Entry::file("a/__MACOSX/x", "x"), Entry::file("._notes", "x"), Entry::file("Thumbs.db", "x")});
    // "docs" is missing as well: a skipped entry does not add its parent folders. A .DS_Store is
    // dropped even inside a folder, but __MACOSX only at the top level, so the one inside "a"
    // stays like any other folder.
    EXPECT_EQ(entryPaths(listing), QStringList({"._notes", "a", "a/__MACOSX", "a/__MACOSX/x", "Thumbs.db"}));
}

TEST(PeekListingTests, EveryEntryGetsItsOwnId) {
    TempDir dir;
    const PeekListing first = listArchive(dir, "ids.tar", {Entry::file("a/b.txt", "b")});
    const PeekListing second = PeekListing::read(fileUrl(dir / "ids.tar"));
    ASSERT_EQ(first.entries.size(), 2);
    EXPECT_NE(first.entries[0].id, first.entries[1].id);
    // The same path in the same file gets another id on the next read, so an id identifies a row
    // within one listing and cannot be used to find that row again after reading anew.
    EXPECT_NE(first.entries[0].id, second.entries[0].id);
}

TEST(PeekListingTests, CleansPathsByItsOwnRule) {
    // Empty and "." parts are dropped wherever they stand, along with leading and trailing
    // slashes: "a/./b/." becomes "a/b". A ".." is kept as it is and not resolved against the part
    // before it, and a backslash is an ordinary character. A path with nothing left comes out
    // empty.
    const std::pair<QString, QString> cases[] = {{"./docs/readme", "docs/readme"},
                                                 {"a//b/", "a/b"},
                                                 {"/abs/x", "abs/x"},
                                                 {"a/./b/.", "a/b"},
                                                 {"../x", "../x"},
                                                 {"a\\b", "a\\b"},
                                                 {".", ""},
                                                 {"", ""}};
    for (const auto& [raw, clean] : cases)
        EXPECT_EQ(cleanEntryPath(raw.toUtf8()), clean.toUtf8()) << raw.toStdString();
}

TEST(PeekListingTests, LabelsFormatNames) {
    // Each case holds the format name, the file name and the expected label. The file name counts
    // only for "raw", where its extension becomes the label: "notes.txt.gz" gives GZ, and "stream"
    // gives nothing. An empty format name stays empty even for "a.zip". Names without a short form
    // are put in capitals as they are.
    const std::tuple<QString, QString, QString> cases[] = {
        {"7-Zip", "a.7z", "7Z"},
        {"ZIP 2.0 (deflation)", "a.zip", "ZIP"},
        {"RAR5", "a.rar", "RAR5"},
        {"RAR", "a.rar", "RAR"},
        {"GNU tar format", "a.tar", "TAR"},
        {"POSIX ustar format", "a.tar", "TAR"},
        {"gnutar", "a", "TAR"},
        {"ISO9660", "a.iso", "ISO"},
        {"ar (GNU/SVR4)", "gnu.a", "AR"}, // not the "gnu" of TAR
        {"ar (BSD)", "bsd.a", "AR"},
        {"ar", "a.a", "AR"},
        {"warc", "a.warc", "WARC"},
        {"raw", "notes.txt.gz", "GZ"},
        {"raw", "stream", ""},
        {"SVR4 cpio newc", "a.cpio", "SVR4 CPIO NEWC"},
        {"POSIX pax interchange format", "a.tar", "POSIX PAX INTERCHANGE FORMAT"}, // no "tar" in the name
        {"", "a.zip", ""},
    };
    for (const auto& [name, fileName, label] : cases)
        EXPECT_EQ(peekFormatLabel(name, fileName), label) << name.toStdString();
}

TEST(PeekListingTests, ReadsFormatSizeAndEncryptionOfRealArchives) {
    TempDir dir;
    const PeekListing zip =
        listArchive(dir, "plain.zip", {Entry::file("a.txt", "hello")}, archiveSpec("zip"));
    EXPECT_EQ(zip.format, "ZIP");
    EXPECT_EQ(zip.archiveSize, static_cast<qint64>(fs::file_size(dir / "plain.zip")));
    EXPECT_FALSE(zip.hasEncryptedEntry());

    const PeekListing encrypted =
        listArchive(dir, "locked.zip", {Entry::dir("d/"), Entry::file("d/s.txt", "secret")},
                    archiveSpec("zip", "", "zip:encryption=aes256", "pw"));
    EXPECT_FALSE(encrypted.error);
    // The read gets no passphrase. The ZIP encrypts the contents and not the names, so the entries
    // are listed without an error, and the mark is set on the file but not on its folder.
    EXPECT_TRUE(encrypted.hasEncryptedEntry());
    EXPECT_TRUE(find(encrypted, "d/s.txt")->isEncrypted);
    EXPECT_FALSE(find(encrypted, "d")->isEncrypted);

    const PeekListing gzippedTar =
        listArchive(dir, "a.tar.gz", {Entry::file("a", "a")}, archiveSpec("pax", "gzip"));
    // The label names the archive inside, not the gzip compression around it. Only a raw stream is
    // labelled by its compression's extension.
    EXPECT_EQ(gzippedTar.format, "TAR");

    writeGnuAr(dir / "gnu.a", {{"a.txt", "a"}, {"a-name-longer-than-sixteen.txt", "c"}});
    const PeekListing gnuAr = PeekListing::read(fileUrl(dir / "gnu.a"));
    EXPECT_EQ(gnuAr.format, "AR");
    EXPECT_EQ(entryPaths(gnuAr), QStringList({"a-name-longer-than-sixteen.txt", "a.txt"}));
    const PeekListing bsdAr = listArchive(dir, "bsd.a", {Entry::file("b.txt", "b")}, archiveSpec("arbsd"));
    EXPECT_EQ(bsdAr.format, "AR");
}

TEST(PeekListingTests, NamesASingleRawStreamAfterTheFile) {
    TempDir dir;
    const PeekListing notes =
        listArchive(dir, "notes.txt.gz", {Entry::file("data", "some notes")}, archiveSpec("raw", "gzip"));
    EXPECT_EQ(notes.format, "GZ");
    ASSERT_EQ(notes.entries.size(), 1);
    // The row is the archive's file name without its last extension, not the "data" given to the
    // writer: "notes.txt.gz" gives "notes.txt".
    EXPECT_EQ(notes.entries[0].path, "notes.txt");
    EXPECT_EQ(notes.entries[0].size, -1); // a gzip stream does not record its size for libarchive
    EXPECT_FALSE(notes.entries[0].isDirectory);

    const PeekListing bare = listArchive(dir, "stream", {Entry::file("data", "x")}, archiveSpec("raw", "xz"));
    EXPECT_EQ(bare.format, "");
    // Without an extension there is nothing to take off and nothing to build a label from, so the
    // name is kept whole and the format is empty, although the stream is xz.
    EXPECT_EQ(entryPaths(bare), QStringList({"stream"}));
}

TEST(PeekListingTests, ReportsFilesItCannotOpen) {
    TempDir dir;
    const PeekListing missing = PeekListing::read(fileUrl(dir / "missing.zip"));
    EXPECT_EQ(missing.error, PeekReadError::unreadable());
    EXPECT_TRUE(missing.entries.isEmpty());
    EXPECT_EQ(missing.format, "");
    EXPECT_EQ(missing.archiveSize, 0);

    // A gzip stream cut before its first tar header fails at the open; the size on disk stays.
    writeArchive(dir / "whole.tar.gz", {Entry::file("a", randomBytes(4000))}, archiveSpec("pax", "gzip"));
    // Random bytes hardly compress, so the whole file is far longer than 100 bytes and the cut is
    // certain to hit its data.
    writeFile(dir / "cut.tar.gz", readFile(dir / "whole.tar.gz").substr(0, 100));
    const PeekListing cut = PeekListing::read(fileUrl(dir / "cut.tar.gz"));
    EXPECT_EQ(cut.error, PeekReadError::unreadable());
    // Unlike for the missing file, whose size is 0, the size is known here although the read
    // failed.
    EXPECT_EQ(cut.archiveSize, 100);
}

TEST(PeekListingTests, KeepsWhatWasListedBeforeADamagedTail) {
    TempDir dir;
    writeArchive(dir / "whole.zip",
                 {Entry::file("first", randomBytes(5000, 1)), Entry::file("second", randomBytes(5000, 2))},
                 archiveSpec("zip", "", "zip:compression=store"));
    // Both files are stored uncompressed, 5000 bytes each. At 6000 bytes the first is complete
    // with its header, the second breaks off in its data, and the directory at the end of the ZIP
    // is gone.
    writeFile(dir / "cut.zip", readFile(dir / "whole.zip").substr(0, 6000));
    const PeekListing listing = PeekListing::read(fileUrl(dir / "cut.zip"));
    EXPECT_FALSE(listing.error);
    EXPECT_FALSE(listing.truncated);
    EXPECT_NE(find(listing, "first"), nullptr);
    // A broken tail is no error as long as entries could be read. `damaged` reports it, while
    // `truncated` is kept for lists that the reader itself cut short.
    EXPECT_TRUE(listing.damaged);
}

TEST(PeekListingTests, MarksArchivesCutShortAsDamaged) {
    TempDir dir;
    std::vector<Entry> entries;
    // Random contents with a seed of their own for each file hardly compress, so half of the
    // compressed file holds roughly half of the 20 entries. The checks below allow any number from
    // 1 to 19, as the exact cut depends on the compression.
    for (int i = 0; i < 20; ++i)
        entries.push_back(Entry::file("f" + std::to_string(i), randomBytes(20000, i)));
    writeArchive(dir / "whole.tar.gz", entries, archiveSpec("pax", "gzip"));
    const std::string whole = readFile(dir / "whole.tar.gz");
    writeFile(dir / "cut.tar.gz", whole.substr(0, whole.size() / 2));
    const PeekListing cut = PeekListing::read(fileUrl(dir / "cut.tar.gz"));
    EXPECT_FALSE(cut.error);
    EXPECT_FALSE(cut.truncated);
    EXPECT_TRUE(cut.damaged);
    EXPECT_GT(cut.entries.size(), 0);
    EXPECT_LT(cut.entries.size(), 20);

    const PeekListing intact = PeekListing::read(fileUrl(dir / "whole.tar.gz"));
    EXPECT_EQ(intact.entries.size(), 20);
    EXPECT_FALSE(intact.damaged);
}

// Texts that a manifest reader takes for a list of files named after their lines.
TEST(PeekListingTests, TextIsNeverAnArchive) {
    const std::pair<std::string, std::string> texts[] = {
        {"data.csv", "id,name,price\n1,apple,0.5\n2,pear,0.7\n"},
        {"notes.txt", "hello\n"},
        {"pear.json", R"({"name":"pear","tags":["fruit","green"],"price":0.7})"},
        {"words.txt", "apple\nbanana\ncherry\ndamson\n"},
        {"hosts.txt", "10.0.0.1\n192.168.1.20\n172.16.0.5\n"},
    };
    TempDir dir;
    for (const auto& [name, contents] : texts) {
        writeFile(dir / name, contents);
        const PeekListing plain = PeekListing::read(fileUrl(dir / name));
        EXPECT_EQ(plain.error, PeekReadError::unreadable()) << name;
        EXPECT_TRUE(plain.entries.isEmpty()) << name;

        ASSERT_EQ(run("gzip -k " + shellQuoted(dir / name)).exitCode, 0);
        // Behind gzip the same text is a single raw stream, so "data.csv.gz" lists just "data.csv"
        // and no rows for the lines of its contents.
        const PeekListing gzipped = PeekListing::read(fileUrl(dir / (name + ".gz")));
        EXPECT_FALSE(gzipped.error) << name;
        EXPECT_EQ(gzipped.format, "GZ") << name;
        EXPECT_EQ(entryPaths(gzipped), QStringList({QString::fromStdString(name)}));
    }
}

TEST(PeekListingTests, SevenZipWithEncryptedNamesIsUnreadableForLibarchive) {
    if (!hasTool("7zz"))
        GTEST_SKIP() << "7zz is not installed";
    TempDir dir;
    writeFile(dir / "src/secret.txt", "secret");
    // -mhe=on encrypts the 7-Zip header, and with it the file names. With -p alone the names would
    // still be readable.
    ASSERT_EQ(run("cd " + shellQuoted(dir.path()) + " && 7zz a -pX -mhe=on names.7z src").exitCode, 0);
    const PeekListing listing = PeekListing::read(fileUrl(dir / "names.7z"));
    // libarchive cannot decrypt 7-Zip headers; its message does not mention a passphrase.
    EXPECT_EQ(listing.error, PeekReadError::unreadable());
    // The format is recognised before the header fails, so the label is set even though there is
    // an error and no entry.
    EXPECT_EQ(listing.format, "7Z");
    EXPECT_TRUE(listing.entries.isEmpty());
}

TEST(PeekListingTests, ClassifiesFatalHeaderMessages) {
    // What decides is the word "passphrase" in either case, not the word "encrypted": the third
    // message speaks of encryption, yet counts as unreadable. A null message is accepted and
    // counts as unreadable too.
    EXPECT_EQ(PeekReadError::forFatalHeader("Passphrase required for this entry"),
              PeekReadError::encryptedNames());
    EXPECT_EQ(PeekReadError::forFatalHeader("INCORRECT PASSPHRASE"), PeekReadError::encryptedNames());
    EXPECT_EQ(PeekReadError::forFatalHeader("The archive header is encrypted, but currently not supported"),
              PeekReadError::unreadable());
    EXPECT_EQ(PeekReadError::forFatalHeader(nullptr), PeekReadError::unreadable());
}

// Every entry comes right after its folder or after another entry of that folder.
TEST(PeekListingTests, EveryEntryFollowsItsOwnFolder) {
    TempDir dir;
    // Space, "-" and "." come before "/" in ASCII, so comparing whole paths as plain text would
    // put "src old", "src-old" and "src.d" between "src" and its own contents.
    const PeekListing listing = listArchive(
        dir, "siblings.tar",
        {Entry::file("src.txt", ""), Entry::file("src-old/a.c", ""), Entry::file("src old/b.c", ""),
         Entry::file("src/main.c", ""), Entry::file("src/lib/util.c", ""), Entry::file("src.d/x", ""),
         Entry::file("file01/a", ""), Entry::file("file1/b", ""), Entry::file("file01/c", "")});
    const QStringList paths = entryPaths(listing);
    // The nine files bring seven folders with them: src-old, src old, src, src/lib, src.d, file01
    // and file1.
    ASSERT_EQ(paths.size(), 16);
    // An order that compares numbers by value may see "file01" and "file1" as equal. Their
    // contents must still not mix, so "file01/c" comes before "file1", although the archive has
    // "file1/b" first.
    EXPECT_EQ(paths.mid(0, 4), QStringList({"file01", "file01/a", "file01/c", "file1"}));
    const qsizetype src = paths.indexOf("src");
    EXPECT_EQ(paths.mid(src, 4), QStringList({"src", "src/lib", "src/lib/util.c", "src/main.c"}))
        << paths.join(", ").toStdString();
    // Top-level rows have no folder to follow and are passed over. For "src/main.c" the row before
    // is "src/lib/util.c", which lies under "src/". The added slash matters, because "src-old/a.c"
    // also starts with "src".
    for (qsizetype i = 1; i < paths.size(); ++i) {
        const qsizetype slash = paths[i].lastIndexOf('/');
        if (slash < 0)
            continue;
        const QString parent = paths[i].left(slash);
        EXPECT_TRUE(paths[i - 1] == parent || paths[i - 1].startsWith(parent + "/"))
            << paths[i - 1].toStdString() << " before " << paths[i].toStdString();
    }
}

TEST(PeekListingTests, SortsStablyInFinderOrder) {
    TempDir dir;
    const PeekListing read = listArchive(
        dir, "order.tar",
        {Entry::file("file10", ""), Entry::file("file9", ""), Entry::dir("b/"), Entry::file("a.txt", "")});
    // Digits compare as numbers, so 9 comes before 10, and the folder "b" is sorted among the
    // files by name instead of being put ahead of them.
    EXPECT_EQ(entryPaths(read), QStringList({"a.txt", "b", "file9", "file10"}));

    // Equal paths keep their reading order, also past the sizes where a plain sort stays stable by chance.
    PeekListing same;
    // `size` records the reading order: "a" gets 0, 2, 4 and so on, "b" gets 1, 3, 5. After a
    // stable sort the sizes still rise within each of the two paths, which is what the loop below
    // checks.
    for (int i = 0; i < 100; ++i)
        same.entries.append(PeekEntry{.path = i % 2 ? "b" : "a", .size = i});
    same.sortEntries();
    for (qsizetype i = 1; i < same.entries.size(); ++i) {
        const PeekEntry& before = same.entries[i - 1];
        const PeekEntry& entry = same.entries[i];
        EXPECT_TRUE(before.path < entry.path || (before.path == entry.path && before.size < entry.size)) << i;
    }
}

// With OMBRIX_FUZZ_CORPUS_DIR set, leaves small archives of every kind the preview reads as seeds for
// its fuzzer: each lists without an error.
TEST(PeekListingTests, WritesFuzzSeedsForThePreviewReader) {
    const char* corpus = std::getenv("OMBRIX_FUZZ_CORPUS_DIR");
    if (!corpus)
        GTEST_SKIP() << "OMBRIX_FUZZ_CORPUS_DIR not set";
    const fs::path seeds = fs::path(corpus) / "preview_listing";
    fs::create_directories(seeds);
    // The names cover a listed folder, "." and ".." parts, a __MACOSX below the top level, a long
    // folder name and a character outside ASCII.
    const std::vector<Entry> entries = {Entry::dir("d/"), Entry::file("d/a.txt", "alpha alpha alpha"),
                                        Entry::file("./e/../f/__MACOSX/b.txt", "beta"),
                                        Entry::file(std::string(60, 'x') + "/é.txt", "gamma")};
    writeArchive(seeds / "seed.zip", entries);
    writeArchive(seeds / "seed-zip64.zip", entries, archiveSpec("zip", "", "zip:zip64"));
    writeArchive(seeds / "seed-locked.zip", entries, archiveSpec("zip", "", "zip:encryption=zipcrypt", "pw"));
    writeArchive(seeds / "seed.tar.gz", entries, archiveSpec("pax", "gzip"));
    writeArchive(seeds / "seed.tar.bz2", entries, archiveSpec("gnutar", "bzip2"));
    writeArchive(seeds / "seed.7z", entries, archiveSpec("7zip"));
    writeArchive(seeds / "seed.cpio.xz", entries, archiveSpec("cpio", "xz"));
    writeArchive(seeds / "seed.gz", {Entry::file("a.txt", "alpha alpha alpha")}, archiveSpec("raw", "gzip"));
    // Sixty folders of one letter each, with the file "f" below them, make a seed for the handling
    // of deep names.
    std::string deepName;
    for (int depth = 0; depth < 60; ++depth)
        deepName += "a/";
    writeArchive(seeds / "seed-deep.tar", {Entry::file(deepName + "f", "")}, archiveSpec("pax"));
    // Reads whatever lies in the folder, not just the files written above, so seeds left there by
    // an earlier run have to list without an error as well.
    for (const auto& seed : fs::directory_iterator(seeds)) {
        const PeekListing listing = PeekListing::read(fileUrl(seed.path()));
        EXPECT_FALSE(listing.error) << seed.path();
        EXPECT_FALSE(listing.entries.isEmpty()) << seed.path();
    }
}
