/*
 * Checks what listing an archive yields, mostly by writing small archives into a temporary folder,
 * reading them back through list and comparing items, format, filters and sizes. Errors are
 * captured with errorOf and compared as ArchiveError values, while a missing file surfaces as a
 * file system error. Further tests stop a listing from inside its own progress callback, compare
 * listTree with a tree built from list's items, and feed in cut or overwritten archives. The tests
 * share no state beyond a constant date, but some are skipped when an outside tool or environment
 * variable is absent.
 */
#include "ArchiveError.h"
#include "EngineTestSupport.h"
#include "Listing.h"
#include "Node.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace testsupport;
using ArchiveEngine::list;

namespace {

// The tar test expects this same date from entries it gives no date of its own, so the value has
// to agree with the one the entry helpers write.
const Date fixedDate{std::chrono::seconds(1700000000)};

// File times run on their own clock, so the system clock date is converted first; passing it
// unconverted would not compile.
void setModified(const fs::path& url, Date date) {
    fs::last_write_time(url, std::chrono::file_clock::from_sys(date));
}

// Splits a file by hand into url.001, url.002, … of `partSize` bytes each.
} // namespace

TEST(ListingTest, EmptyFileListsNoItems) {
    TempDir dir;
    writeFile(dir / "empty.zip", "");
    // A file of zero bytes counts as an archive without items, not as an error, unlike the plain
    // text in the next test.
    const ArchiveListing listing = list(dir / "empty.zip");
    EXPECT_TRUE(listing.items.empty());
    EXPECT_EQ(listing.archiveSize, 0);
    EXPECT_FALSE(listing.hasEncrypted);
}

TEST(ListingTest, PlainTextIsNotAnArchive) {
    TempDir dir;
    writeFile(dir / "notes.txt", "Shopping list\nmilk, eggs, bread\n");
    EXPECT_EQ(errorOf([&] { list(dir / "notes.txt"); }),
              ArchiveError::failed("Not an archive, or the format is not supported."));
}

TEST(ListingTest, CompressedSingleFileListsAsOneRawItem) {
    TempDir dir;
    const std::string text = "Shopping list\nmilk, eggs, bread\n";
    writeArchive(dir / "notes.txt.gz", {Entry::file("notes.txt", text)}, spec("raw", "gzip"));
    // The date is set after the archive is written, because writing would give the file a new one.
    setModified(dir / "notes.txt.gz", fixedDate);
    const auto fileSize = static_cast<int64_t>(fs::file_size(dir / "notes.txt.gz"));

    const ArchiveListing listing = list(dir / "notes.txt.gz");
    ArchiveItem expected;
    expected.path = "notes.txt";
    expected.size = static_cast<int64_t>(text.size());
    // A raw stream holds a single item, so its packed size is the size of the whole .gz file,
    // while its size is the 32 bytes of unpacked text.
    expected.packed = fileSize;
    expected.modified = fixedDate;
    // Comparing whole items also checks that the fields not set above, such as the encryption flag
    // and link target, keep their defaults.
    EXPECT_EQ(listing.items, std::vector<ArchiveItem>{expected});
    EXPECT_EQ(listing.formatName, "raw");
    EXPECT_EQ(listing.filters, std::vector<std::string>{"gzip"});
    EXPECT_EQ(listing.archiveSize, fileSize);
}

TEST(ListingTest, TarItemsCarryHeaderFields) {
    TempDir dir;
    writeArchive(dir / "a.tar.gz",
                 {Entry::dir("docs/"), Entry::file("docs/readme.md", "read me"),
                  Entry::symlink("latest", "docs/readme.md"), Entry::symlink("dangling", "")},
                 spec("pax", "gzip"));
    const ArchiveListing listing = list(dir / "a.tar.gz");
    ASSERT_EQ(listing.items.size(), 4u);
    const ArchiveItem& folder = listing.items[0];
    // The entry was written as "docs/"; the trailing slash is dropped and the folder is told apart
    // by isDirectory alone.
    EXPECT_EQ(folder.path, "docs");
    EXPECT_TRUE(folder.isDirectory);
    EXPECT_EQ(folder.size, 0);
    const ArchiveItem& file = listing.items[1];
    EXPECT_EQ(file.path, "docs/readme.md");
    EXPECT_EQ(file.size, 7);
    EXPECT_EQ(file.modified, fixedDate);
    // gzip compresses the tar as one stream, so no single entry has a packed size, and the field
    // stays empty instead of being 0.
    EXPECT_FALSE(file.packed);
    EXPECT_FALSE(file.symlink);
    EXPECT_EQ(listing.items[2].symlink, "docs/readme.md");
    EXPECT_FALSE(listing.items[3].symlink) << "an empty link target is absent";
    EXPECT_EQ(listing.formatName, "tar");
    EXPECT_EQ(listing.filters, std::vector<std::string>{"gzip"});
    EXPECT_FALSE(listing.hasEncrypted);
}

TEST(ListingTest, RootLikeEntriesAreSkippedAndPathsNormalised) {
    TempDir dir;
    // "./" and "/" have nothing left once dots and extra slashes are removed, so they give no
    // item. "a//b/" becomes "a/b", which leaves one item out of three entries.
    writeArchive(dir / "a.tar", {Entry::dir("./"), Entry::dir("/"), Entry::dir("a//b/")}, spec("pax"));
    const ArchiveListing listing = list(dir / "a.tar");
    ASSERT_EQ(listing.items.size(), 1u);
    EXPECT_EQ(listing.items[0].path, "a/b");
    EXPECT_TRUE(listing.items[0].isDirectory);
}

TEST(ListingTest, ZipPackedSizesForFilesOnly) {
    TempDir dir;
    // A run of 20000 equal letters shrinks to far below the limit of 1000 tested further down. The
    // random bytes go into a stored zip instead, where the packed size has to be exactly their
    // 3000 bytes.
    const std::string compressible(20000, 'z');
    const std::string incompressible = randomBytes(3000);
    writeArchive(dir / "a.zip", {Entry::dir("d/"), Entry::file("d/z.txt", compressible)});
    writeArchive(dir / "stored.zip", {Entry::file("r.bin", incompressible)},
                 spec("zip", "", "zip:compression=store"));

    const ArchiveListing listing = list(dir / "a.zip");
    ASSERT_EQ(listing.items.size(), 2u);
    EXPECT_FALSE(listing.items[0].packed);
    ASSERT_TRUE(listing.items[1].packed);
    EXPECT_GT(*listing.items[1].packed, 0);
    EXPECT_LT(*listing.items[1].packed, 1000);
    EXPECT_EQ(listing.formatName, "zip");
    EXPECT_TRUE(listing.filters.empty());

    const ArchiveListing stored = list(dir / "stored.zip");
    ASSERT_EQ(stored.items.size(), 1u);
    EXPECT_EQ(stored.items[0].packed, 3000);
}

TEST(ListingTest, ZipWithoutCentralDirectoryHasNoPackedSizes) {
    TempDir dir;
    writeArchive(dir / "a.zip", {Entry::file("one.txt", "1111"), Entry::file("two.txt", "2222")});
    std::string bytes = readFile(dir / "a.zip");
    // The search runs from the back because the end record is the last structure in a zip, so the
    // same four bytes inside entry data would not be picked up.
    const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    ASSERT_NE(end, std::string::npos);
    bytes[end + 2] = 'X'; // the end record can no longer be found
    writeFile(dir / "a.zip", bytes);

    // Both entries still have to be found without the central directory. Their packed sizes are
    // then absent, even though the data itself is intact.
    const ArchiveListing listing = list(dir / "a.zip");
    ASSERT_EQ(listing.items.size(), 2u);
    EXPECT_EQ(listing.items[1].path, "two.txt");
    for (const auto& item : listing.items)
        EXPECT_FALSE(item.packed) << item.path;
}

// Parts shorter than libarchive's 64 KiB read block are the hard case for compressed sets.
TEST(ListingTest, MultiPartSetOpensThroughAnyPart) {
    TempDir dir;
    // Random contents hardly compress, so all three formats stay a little above 100000 bytes. Cut
    // at 40000, that makes two full parts and a shorter third; compressible data would give fewer
    // parts and fail the count below.
    const std::vector<Entry> entries = {Entry::file("a.bin", randomBytes(50000, 1)),
                                        Entry::file("b.bin", randomBytes(50000, 2))};
    writeArchive(dir / "whole.zip", entries, spec("zip", "", "zip:compression=store"));
    writeArchive(dir / "whole.tar.gz", entries, spec("pax", "gzip"));
    writeArchive(dir / "whole.7z", entries, spec("7zip"));
    for (const char* name : {"whole.zip", "whole.tar.gz", "whole.7z"}) {
        SCOPED_TRACE(name);
        const ArchiveListing reference = list(dir / name);
        fs::create_directory(dir / "set");
        const auto parts = splitByHand(dir / name, 40000);
        ASSERT_EQ(parts.size(), 3u);
        // The parts move to a folder of their own, away from the whole archive. The paths in parts
        // still name the old place, so the loop below uses just their file names.
        for (const auto& part : parts)
            fs::rename(part, dir / "set" / part.filename());
        for (const auto& part : parts) {
            const ArchiveListing listing = list(dir / "set" / part.filename());
            ASSERT_EQ(listing.items.size(), 2u) << part.filename();
            for (size_t i = 0; i < 2; ++i) {
                EXPECT_EQ(listing.items[i].path, reference.items[i].path);
                EXPECT_EQ(listing.items[i].size, 50000);
            }
            // The size is that of the whole set, whichever part was opened, and not the size of
            // that part.
            EXPECT_EQ(listing.archiveSize, reference.archiveSize);
            EXPECT_EQ(listing.formatName, reference.formatName);
        }
        fs::remove_all(dir / "set");
    }
}

TEST(ListingTest, EncryptedZipListsWithoutPassword) {
    TempDir dir;
    writeArchive(dir / "a.zip", {Entry::dir("d/"), Entry::file("d/s.txt", "secret")},
                 spec("zip", "", "zip:encryption=aes256", "SECRET"));
    // No password is passed: names, sizes and the encryption flags have to be readable without
    // one, and only the contents are locked.
    const ArchiveListing listing = list(dir / "a.zip");
    ASSERT_EQ(listing.items.size(), 2u);
    EXPECT_TRUE(listing.hasEncrypted);
    EXPECT_TRUE(listing.items[1].isEncrypted);
    EXPECT_EQ(listing.items[1].size, 6);
}

TEST(ListingTest, Encrypted7z) {
    if (!hasTool("7zz"))
        GTEST_SKIP() << "7zz not installed";
    TempDir dir;
    writeFile(dir / "in" / "a.txt", "hello");
    // The first round makes x.7z, where just the contents are encrypted. The second makes
    // x-mhe=on.7z, whose header with the file names is encrypted too.
    for (const char* extra : {"", "-mhe=on"}) {
        const auto result = run("cd " + shellQuoted(dir / "in") + " && 7zz a -pSECRET " + extra + " " +
                                shellQuoted(dir / (std::string("x") + extra + ".7z")) + " a.txt");
        ASSERT_EQ(result.exitCode, 0) << result.output;
    }
    const ArchiveListing listing = list(dir / "x.7z");
    ASSERT_EQ(listing.items.size(), 1u);
    EXPECT_TRUE(listing.items[0].isEncrypted);
    EXPECT_TRUE(listing.hasEncrypted);
    EXPECT_EQ(listing.formatName, "7z");
    // The right password is given here and the listing still fails, so the message tells the user
    // that the format feature is the obstacle and not the password.
    EXPECT_EQ(errorOf([&] { list(dir / "x-mhe=on.7z", "SECRET"); }),
              ArchiveError::failed("The archive header is encrypted, but currently not supported"));
}

TEST(ListingTest, MissingFileGivesFileSystemError) {
    TempDir dir;
    EXPECT_THROW(list(dir / "missing.zip"), fs::filesystem_error);
}

TEST(ListingTest, ReportsProgressAndObservesCancellation) {
    TempDir dir;
    writeArchive(dir / "a.tar", {Entry::file("first.txt", "1"), Entry::file("second.txt", "2")}, spec("pax"));
    std::vector<OpProgress> reports;
    // The callback gets the label of the entry being read, the bytes done so far and the archive's
    // file size as the total.
    list(dir / "a.tar", std::nullopt, [&](const OpProgress& p) { reports.push_back(p); });
    ASSERT_EQ(reports.size(), 1u) << "reports come at most every 0.1 s; the first always";
    EXPECT_EQ(reports[0].label, "first.txt");
    EXPECT_EQ(reports[0].total, static_cast<int64_t>(fs::file_size(dir / "a.tar")));
    EXPECT_GT(reports[0].done, 0);

    std::stop_source stop;
    // The stop is requested before list begins, so even an archive this small must end as
    // cancelled and not return its items.
    stop.request_stop();
    EXPECT_EQ(errorOf([&] { list(dir / "a.tar", std::nullopt, {}, stop.get_token()); }),
              ArchiveError::cancelled());

    // Stopping while a raw stream is read stops after the current chunk.
    writeArchive(dir / "big.gz", {Entry::file("big", std::string(3 << 20, 'x'))}, spec("raw", "gzip"));
    // A stop source cannot be reset once it has been asked to stop, so this part needs a fresh
    // one.
    std::stop_source during;
    // The callback runs while list is reading, which puts the stop in the middle of the 3 MiB
    // stream without a second thread.
    const auto stopOnReport = [&](const OpProgress& p) {
        EXPECT_EQ(p.label, "Reading…");
        during.request_stop();
    };
    EXPECT_EQ(errorOf([&] { list(dir / "big.gz", std::nullopt, stopOnReport, during.get_token()); }),
              ArchiveError::cancelled());
}

// Passing over a large entry of a compressed tar decompresses it, which takes seconds: a stop asked for
// meanwhile is seen within a block, not after the whole entry.
TEST(ListingTest, StopsWhilePassingOverALargeCompressedEntry) {
    if (!hasTool("python3"))
        GTEST_SKIP() << "python3 missing";
    TempDir dir;
    // The entry unpacks to 1 GiB, which makes passing over it slow enough to tell a prompt stop
    // from one that waits for the end of the entry.
    writeLongTarBz2(dir / "long.tar.bz2", int64_t{1} << 30); // about 4 s to pass over
    std::stop_source stop;
    const auto stopAtTheEntry = [&](const OpProgress& p) {
        EXPECT_EQ(p.label, "big.bin");
        stop.request_stop();
    };
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(errorOf([&] { list(dir / "long.tar.bz2", std::nullopt, stopAtTheEntry, stop.get_token()); }),
              ArchiveError::cancelled());
    // One second lies well under the roughly four a full pass takes, so the limit fails if the
    // stop is noticed only after the entry.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

namespace {

// Whether two trees hold the same nodes with the same fields, in the same order.
void expectSameTree(const Node& a, const Node& b) {
    EXPECT_EQ(a.path(), b.path());
    EXPECT_EQ(a.isDirectory(), b.isDirectory()) << a.path();
    EXPECT_EQ(a.size(), b.size()) << a.path();
    EXPECT_EQ(a.packed(), b.packed()) << a.path();
    EXPECT_EQ(a.modified(), b.modified()) << a.path();
    EXPECT_EQ(a.isEncrypted(), b.isEncrypted()) << a.path();
    EXPECT_EQ(a.symlink(), b.symlink()) << a.path();
    EXPECT_EQ(a.fileCount(), b.fileCount()) << a.path();
    // A failed ASSERT leaves this call, which keeps the loop below from indexing past the shorter
    // list of children. The EXPECT checks above carry on, so one run shows all differing fields of
    // a node.
    ASSERT_EQ(a.children().size(), b.children().size()) << a.path();
    for (size_t i = 0; i < a.children().size(); ++i)
        expectSameTree(*a.children()[i], *b.children()[i]);
}

} // namespace

// An opened archive is listed straight into its tree, without keeping its items: the tree and the
// listing's other fields are those of the listing and the tree built from its items, and the counts
// of the items are those of the items.
TEST(ListingTest, ListingIntoATreeGivesTheTreeOfTheItems) {
    TempDir dir;
    // The entries include a path that needs normalising, a link, and docs/a.txt twice with
    // different contents. Both ways of building the tree have to settle these cases alike.
    const std::vector<Entry> entries = {Entry::dir("docs/"),
                                        Entry::file("docs/a.txt", std::string(3000, 'a')),
                                        Entry::file("./docs//b.txt", "b"),
                                        Entry::symlink("docs/link", "a.txt"),
                                        Entry::file("docs/a.txt", "a later copy"),
                                        Entry::file("top.bin", randomBytes(2000, 7))};
    writeArchive(dir / "a.zip", entries);
    writeArchive(dir / "a.tar.gz", entries, spec("pax", "gzip"));
    writeArchive(dir / "locked.zip", entries, spec("zip", "", "zip:encryption=aes256", "secret"));
    writeArchive(dir / "one.txt.xz", {Entry::file("one.txt", "one")}, spec("raw", "xz"));
    for (const char* name : {"a.zip", "a.tar.gz", "locked.zip", "one.txt.xz"}) {
        SCOPED_TRACE(name);
        ArchiveListing expected = list(dir / name);
        const auto expectedRoot = Node::build(expected.items);
        int64_t files = 0;
        int64_t folders = 0;
        int64_t bytes = 0;
        // Whatever is not a folder counts as a file, links included, and a folder adds nothing to
        // the total size.
        for (const ArchiveItem& item : expected.items) {
            (item.isDirectory ? folders : files) += 1;
            bytes += item.isDirectory ? 0 : item.size;
        }
        EXPECT_EQ(expected.fileCount, files);
        EXPECT_EQ(expected.folderCount, folders);
        EXPECT_EQ(expected.totalSize, bytes);
        // listTree returns its listing without items, so they are removed here before the two
        // listings are compared. This has to come after the tree and the counts have been taken
        // from them.
        expected.items.clear();

        const ArchiveEngine::ListedTree listed = ArchiveEngine::listTree(dir / name);
        EXPECT_EQ(listed.listing, expected);
        expectSameTree(*listed.root, *expectedRoot);
    }
}

// Damaged input of any kind ends in a result or an ArchiveError: no crash, no hang.
TEST(ListingTest, DamagedInputNeverCrashes) {
    TempDir dir;
    const std::vector<Entry> entries = {Entry::dir("d/"), Entry::file("d/a.txt", std::string(3000, 'a')),
                                        Entry::file("b.bin", randomBytes(2000, 3))};
    writeArchive(dir / "a.zip", entries);
    writeArchive(dir / "a.tar.gz", entries, spec("pax", "gzip"));
    writeArchive(dir / "a.7z", entries, spec("7zip"));
    // Only ArchiveError is swallowed. Another exception type leaves the lambda and fails the test,
    // and a normal return is fine as well, since damage may go unnoticed.
    const auto survive = [&](const std::string& bytes) {
        writeFile(dir / "input", bytes);
        try {
            list(dir / "input");
        } catch (const ArchiveError&) {
        }
    };
    for (const char* name : {"a.zip", "a.tar.gz", "a.7z"}) {
        const std::string bytes = readFile(dir / name);
        // Cuts the archive after 1, 98, 195 and so on bytes, so that it ends inside headers as
        // well as inside data.
        for (size_t cut = 1; cut < bytes.size(); cut += 97)
            survive(bytes.substr(0, cut));
        for (uint32_t seed = 0; seed < 40; ++seed) {
            std::string damaged = bytes;
            const std::string noise = randomBytes(8, seed);
            // Taking the remainder by size minus 8 keeps the eight overwritten bytes inside the
            // file. With 3000 bytes and seed 30, 3930 % 2992 puts them at offset 938.
            damaged.replace((seed * 131) % (bytes.size() - 8), 8, noise);
            survive(damaged);
        }
    }
    for (uint32_t seed = 0; seed < 20; ++seed)
        survive(randomBytes(4096, seed));
    // Only the kind of error is compared here, not its message.
    EXPECT_EQ(errorOf([&] { list(dir.path()); }).kind(), ArchiveError::Case::failed)
        << "a folder is no archive";
}

// With OMBRIX_FUZZ_CORPUS_DIR set, leaves small valid archives as seeds for the listing fuzzer.
TEST(ListingTest, WritesFuzzSeeds) {
    const char* corpus = std::getenv("OMBRIX_FUZZ_CORPUS_DIR");
    if (!corpus)
        GTEST_SKIP() << "OMBRIX_FUZZ_CORPUS_DIR not set";
    const fs::path seeds = fs::path(corpus) / "list";
    fs::create_directories(seeds);
    const std::vector<Entry> entries = {Entry::dir("d/"), Entry::file("d/a.txt", "alpha alpha alpha"),
                                        Entry::symlink("link", "d/a.txt")};
    writeArchive(seeds / "seed.zip", entries);
    writeArchive(seeds / "seed.tar.gz", entries, spec("pax", "gzip"));
    writeArchive(seeds / "seed.7z", entries, spec("7zip"));
    writeArchive(seeds / "seed.gz", {Entry::file("a.txt", "alpha alpha alpha")}, spec("raw", "gzip"));
    // Each file in the folder is listed, not just the four written above, so an older file there
    // that does not list also fails the test.
    for (const auto& seed : fs::directory_iterator(seeds))
        EXPECT_NO_THROW(list(seed.path())) << seed.path();
}
