/*
 * Runs extraction end to end on archives that are built as each test needs them, then compares
 * what lies on disk with the returned counts, top-level paths and warnings, or with the error
 * thrown. Small helpers read modes and dates, capture an exception for later checks and damage
 * compressed data at a known place. Tests with many variants use a table whose rows supply either
 * expected values or a function that builds the archive. The failure tests look at both sides: the
 * error itself, and which files are left in the destination afterwards.
 */
#include "ArchiveError.h"
#include "EngineTestSupport.h"
#include "Extract.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>

using namespace testsupport;
using ArchiveEngine::extract;
using ArchiveEngine::isSelected;
using testing::ElementsAre;

namespace {

using Selection = std::optional<std::vector<std::string>>;

// Takes the entry by value, so a freshly built one can be adjusted inside a braced list of
// entries.
Entry withMode(Entry entry, int mode) {
    entry.mode = mode;
    return entry;
}

// Uses lstat, so a symbolic link would report its own mode and not its target's. The mask keeps
// the setuid, setgid and sticky bits along with the nine permission bits and drops the file type.
// If lstat fails, the failure is recorded and the zeroed struct yields 0.
mode_t permissionsOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Returns whole seconds only; the nanosecond part is dropped, so a file written at 10.9 s reads as
// 10.
int64_t mtimeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mtim.tv_sec;
}

// The exception a step throws, as an exception_ptr (null when it throws none).
std::exception_ptr failureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Makes the deflated data of the ZIP entry `name` begin with a block of the reserved type, which no
// inflater accepts: reading that entry fails with zlib's data error (-3).
void damageDeflateData(const fs::path& zip, const std::string& name) {
    // The ASSERT macros below only return from this helper. The calling test carries on, with the
    // archive unchanged, after the failure is recorded.
    std::string bytes = readFile(zip);
    const size_t at = bytes.find(name); // in the entry's local header, which comes before its data
    ASSERT_NE(at, std::string::npos);
    // The fixed part of a ZIP local header is 30 bytes long and the name follows it directly, so
    // the signature must sit 30 bytes before the name. This confirms that the match is a header
    // and not the same text elsewhere.
    ASSERT_EQ(bytes.compare(at - 30, 4, "PK\x03\x04"), 0) << "no local header before " << name;
    // Goes through unsigned char because a plain char may be signed: a byte such as 0x80 would
    // otherwise widen to a huge size_t.
    const auto byteAt = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(bytes[i])); };
    // The length is little-endian in the last two header bytes, so bytes 1C 00 give 28. The shift
    // binds tighter than the OR.
    const size_t extra = byteAt(at - 2) | byteAt(at - 1) << 8; // the local header's extra field length
    // Deflate reads bits from the low end: 0xFF gives a last-block flag of 1 and then block type
    // 11, the reserved one. The size stays the same, so the offsets in the rest of the archive
    // remain valid.
    bytes[at + name.size() + extra] = '\xFF';
    writeFile(zip, bytes);
}

} // namespace

// Selection works on whole path components. "photos/20201" begins with the chosen "photos/2020" as
// text but is a different folder, and the parent "photos" is not selected by choosing something
// inside it.
TEST(IsSelectedTest, Table) {
    const Selection chosen = std::vector<std::string>{"photos/2020", "notes.txt"};
    const std::pair<const char*, bool> cases[] = {
        {"photos/2020", true}, {"photos/2020/a.jpg", true}, {"photos/20201", false}, {"photos", false},
        {"notes.txt", true},   {"notes.txt.bak", false},    {"other", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(isSelected(path, chosen), expected) << path;
    // No selection at all means everything, while an empty list selects nothing; the two must not
    // be merged.
    EXPECT_TRUE(isSelected("anything", std::nullopt));
    EXPECT_FALSE(isSelected("anything", std::vector<std::string>{}));
}

TEST(ExtractTest, WritesEveryEntryOfEachFormat) {
    TempDir dir;
    // Crosses the 1 MiB buffer twice; a period that does not divide the buffer shows misplaced chunks.
    std::string big;
    // Ends with 768 copies of the 4099-byte block, 3,148,032 bytes, since the loop stops at the
    // first size that is not below 3 MiB.
    for (const std::string period = randomBytes(4099, 3); big.size() < 3 * 1024 * 1024;)
        big += period;
    const std::vector<Entry> entries = {Entry::dir("docs"), Entry::file("docs/a.txt", "alpha"),
                                        Entry::file("docs/b.txt", ""), Entry::file("docs/c.bin", big),
                                        Entry::file("readme.txt", "read me")};
    for (const char* format : {"zip", "pax", "ustar", "7zip"}) {
        SCOPED_TRACE(format);
        const fs::path archive = dir / (std::string("a.") + format);
        writeArchive(archive, entries, spec(format));
        // Neither this folder nor its parent exists yet, so extraction has to create the whole
        // chain.
        const fs::path dest = dir / (std::string("out-") + format) / "nested";
        const ExtractResult result = extract(archive, dest);
        EXPECT_EQ(result.files, 4);
        EXPECT_EQ(result.folders, 1);
        // 5 bytes of "alpha", none from the empty b.txt, the big file and 7 bytes of "read me":
        // the count is of extracted data, not of archive size.
        EXPECT_EQ(result.bytes, static_cast<int64_t>(5 + big.size() + 7));
        EXPECT_EQ(result.skipped, 0);
        // Only top-level items are listed, in archive order; the three files inside docs are
        // covered by the folder's own path.
        EXPECT_THAT(result.written, ElementsAre(dest / "docs", dest / "readme.txt"));
        EXPECT_TRUE(result.warnings.empty());
        EXPECT_EQ(readFile(dest / "docs/a.txt"), "alpha");
        EXPECT_EQ(readFile(dest / "docs/b.txt"), "");
        EXPECT_EQ(readFile(dest / "docs/c.bin"), big);
        EXPECT_EQ(readFile(dest / "readme.txt"), "read me");
        EXPECT_EQ(mtimeOf(dest / "docs/c.bin"), 1700000000);
    }
}

// No folder entries are stored here, so "a" and "docs" must be created on the way to their files.
// The "." component vanishes from the path, and a link's text is kept exactly as stored, even with
// ".." in it, as long as it stays within the destination.
TEST(ExtractTest, DotComponentsAndRelativeLinks) {
    TempDir dir;
    writeArchive(dir / "a.tar",
                 {Entry::file("a/./b.txt", "b"), Entry::file("docs/next.txt", "next"),
                  Entry::symlink("docs/current", "next.txt"), Entry::symlink("docs/up", "../a/b.txt")},
                 spec("pax"));
    const ExtractResult result = extract(dir / "a.tar", dir / "out");
    EXPECT_EQ(readFile(dir / "out/a/b.txt"), "b");
    EXPECT_EQ(fs::read_symlink(dir / "out/docs/current"), "next.txt");
    EXPECT_EQ(fs::read_symlink(dir / "out/docs/up"), "../a/b.txt");
    // Two regular files and two symbolic links: links count as files.
    EXPECT_EQ(result.files, 4);
    EXPECT_THAT(result.written, ElementsAre(dir / "out/a", dir / "out/docs"));
}

TEST(ExtractTest, OverwriteModes) {
    struct Case {
        OverwriteMode mode;
        bool folderInTheWay;
        int files;
        int skipped;
        std::vector<std::string> written;
        std::vector<std::string> warnings;
    };
    // Each archive holds a clashing notes.txt and a free other.txt, so other.txt is written in
    // each row. Replacing a folder with a file is refused with a warning and does not count as
    // skipped, which leaves files at 1 and skipped at 0. Keep-both picks the name "notes 2.txt"
    // whether a file or a folder is in the way.
    const Case cases[] = {
        {OverwriteMode::skip, false, 1, 1, {"other.txt"}, {}},
        {OverwriteMode::keepBoth, false, 2, 0, {"notes 2.txt", "other.txt"}, {}},
        {OverwriteMode::replace, false, 2, 0, {"notes.txt", "other.txt"}, {}},
        {OverwriteMode::replace, true, 1, 0, {"other.txt"}, {"A folder already exists at notes.txt"}},
        {OverwriteMode::skip, true, 1, 1, {"other.txt"}, {}},
        {OverwriteMode::keepBoth, true, 2, 0, {"notes 2.txt", "other.txt"}, {}},
    };
    TempDir dir;
    writeArchive(dir / "a.zip", {Entry::file("notes.txt", "new"), Entry::file("other.txt", "other")});
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << rawValue(c.mode) << (c.folderInTheWay ? " folder" : " file"));
        // A new destination per row, so that names written by one mode cannot clash in the next.
        const fs::path dest = dir / ("out" + std::to_string(++n));
        // Writing a file below notes.txt turns notes.txt itself into a folder with content that
        // can be checked afterwards.
        if (c.folderInTheWay)
            writeFile(dest / "notes.txt" / "inside", "kept");
        else
            writeFile(dest / "notes.txt", "old");
        const ExtractResult result = extract(dir / "a.zip", dest, {}, {}, {}, c.mode);
        EXPECT_EQ(result.files, c.files);
        EXPECT_EQ(result.skipped, c.skipped);
        std::vector<fs::path> written;
        for (const auto& name : c.written)
            written.push_back(dest / name);
        EXPECT_EQ(result.written, written);
        EXPECT_EQ(result.warnings, c.warnings);
        if (c.folderInTheWay) {
            // The folder's content has to survive in all three modes, replace included.
            EXPECT_EQ(readFile(dest / "notes.txt/inside"), "kept");
        } else {
            EXPECT_EQ(readFile(dest / "notes.txt"), c.mode == OverwriteMode::replace ? "new" : "old");
        }
        if (c.mode == OverwriteMode::keepBoth) {
            EXPECT_EQ(readFile(dest / "notes 2.txt"), "new");
        }
    }
}

// The selection decides which entries come out and the base is the leading part taken off their
// paths. Both are given as paths in the archive, and the trailing slash on the chosen folder makes
// no difference.
TEST(ExtractTest, SelectionAndBase) {
    TempDir dir;
    writeArchive(dir / "a.zip",
                 {Entry::dir("photos"), Entry::dir("photos/2020"), Entry::file("photos/2020/a.jpg", "a"),
                  Entry::file("photos/2021/b.jpg", "b"), Entry::file("other.txt", "o")});
    const Selection chosen = std::vector<std::string>{"photos/2020/"};

    // With base "photos", the entry photos/2020/a.jpg lands at 2020/a.jpg. The one folder counted
    // is photos/2020; "photos" itself is not selected.
    const ExtractResult viewingParent = extract(dir / "a.zip", dir / "one", {}, chosen, "photos");
    EXPECT_EQ(readFile(dir / "one/2020/a.jpg"), "a");
    EXPECT_EQ(viewingParent.folders, 1);
    EXPECT_EQ(viewingParent.files, 1);
    EXPECT_THAT(viewingParent.written, ElementsAre(dir / "one/2020"));

    // Here the base is the chosen folder itself, spelled with a leading "./" and a trailing slash
    // that must be ignored. Its own entry has no path left once the base is taken off, so no
    // folder is counted and a.jpg lands directly in the destination.
    const ExtractResult viewingFolder = extract(dir / "a.zip", dir / "two", {}, chosen, "./photos/2020/");
    EXPECT_EQ(readFile(dir / "two/a.jpg"), "a");
    EXPECT_EQ(viewingFolder.folders, 0);
    EXPECT_THAT(viewingFolder.written, ElementsAre(dir / "two/a.jpg"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "two"), fs::directory_iterator()), 1);

    // A path outside the base keeps its full path.
    const ExtractResult outside =
        extract(dir / "a.zip", dir / "three", {}, std::vector<std::string>{"other.txt"}, "photos");
    EXPECT_THAT(outside.written, ElementsAre(dir / "three/other.txt"));
}

TEST(ExtractTest, PermissionsAndDates) {
    TempDir dir;
    // The modes cover a special bit at each end, a plain restricted mode and 0, which comes out as
    // 0600 so that the owner can still read and write the file.
    writeArchive(dir / "a.tar",
                 {withMode(Entry::file("setuid", "x"), 04755), withMode(Entry::file("none", "x"), 0),
                  withMode(Entry::file("group", "x"), 0640), withMode(Entry::file("sticky", "x"), 01777)},
                 spec("pax"));
    extract(dir / "a.tar", dir / "out");
    EXPECT_EQ(permissionsOf(dir / "out/setuid"), 04755u);
    EXPECT_EQ(permissionsOf(dir / "out/none"), 0600u);
    EXPECT_EQ(permissionsOf(dir / "out/group"), 0640u);
    // Under the common umask 022, creating the file alone would give at most 0755, so the stored
    // mode has to be set explicitly to arrive whole.
    EXPECT_EQ(permissionsOf(dir / "out/sticky"), 01777u);
    EXPECT_EQ(mtimeOf(dir / "out/none"), 1700000000);

    // The single file of a compressed stream: 0644, no stored date, named after the archive.
    writeArchive(dir / "notes.txt.gz", {Entry::file("ignored", "plain text")}, spec("raw", "gzip"));
    // The file should carry the time of extraction. The five seconds leave room for the cut to
    // whole seconds and for a file system clock that lags slightly behind the system clock.
    const auto before = std::chrono::system_clock::now() - std::chrono::seconds(5);
    const ExtractResult result = extract(dir / "notes.txt.gz", dir / "raw");
    EXPECT_EQ(readFile(dir / "raw/notes.txt"), "plain text");
    EXPECT_EQ(permissionsOf(dir / "raw/notes.txt"), 0644u);
    EXPECT_GE(mtimeOf(dir / "raw/notes.txt"), std::chrono::system_clock::to_time_t(before));
    EXPECT_THAT(result.written, ElementsAre(dir / "raw/notes.txt"));
}

TEST(ExtractTest, HardLinksShareTheExtractedData) {
    TempDir dir;
    for (const char* format : {"pax", "ustar"}) {
        SCOPED_TRACE(format);
        const fs::path archive = dir / (std::string("a.") + format);
        // The links name their target by its full archive path, top/orig.txt, while the base "top"
        // puts that file at orig.txt. The target must therefore be mapped in the same way as the
        // entries, including for a link one folder deeper.
        writeArchive(archive,
                     {Entry::file("top/orig.txt", "shared data"),
                      Entry::hardlink("top/copy.txt", "top/orig.txt"),
                      Entry::hardlink("top/sub/deep.txt", "top/orig.txt")},
                     spec(format));
        const fs::path dest = dir / format;
        const ExtractResult result = extract(archive, dest, {}, {}, "top");
        EXPECT_EQ(result.files, 3);
        EXPECT_TRUE(result.warnings.empty());
        EXPECT_EQ(readFile(dest / "copy.txt"), "shared data");
        EXPECT_EQ(readFile(dest / "sub/deep.txt"), "shared data");
        // Equal content would also fit a copy; equivalence means the same device and inode, hence
        // a real link.
        EXPECT_TRUE(fs::equivalent(dest / "orig.txt", dest / "copy.txt"));
    }
}

// With keep-both, a hard link follows its target to the name it was written under.
TEST(ExtractTest, HardLinkFollowsKeepBothRename) {
    TempDir dir;
    writeArchive(dir / "a.tar",
                 {Entry::file("orig.txt", "archive data"), Entry::hardlink("copy.txt", "orig.txt")},
                 spec("pax"));
    writeFile(dir / "out/orig.txt", "user data");
    // The mode is left to its default, which the result shows to be keep-both. Linking to whatever
    // is called orig.txt on disk would give copy.txt the user's data in place of the archive's.
    extract(dir / "a.tar", dir / "out");
    EXPECT_EQ(readFile(dir / "out/orig.txt"), "user data");
    EXPECT_EQ(readFile(dir / "out/orig 2.txt"), "archive data");
    EXPECT_EQ(readFile(dir / "out/copy.txt"), "archive data");
}

// Where the file system cannot link (here: across a mount point inside the destination), the data is
// copied instead.
TEST(ExtractTest, HardLinkAcrossFileSystemsIsCopied) {
    TempDir dir;
    // The mount point must exist before the mount, and inside the destination, so that the target
    // and the link end up on different file systems.
    fs::create_directories(dir / "out/mnt");
    if (::mount("tmpfs", (dir / "out/mnt").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // Declared after the temporary directory, so it is destroyed first and the mount is gone
    // before that directory object is torn down. MNT_DETACH detaches the mount even if something
    // in it is still in use.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{dir / "out/mnt"};
    writeArchive(
        dir / "a.tar",
        {Entry::file("orig.txt", "shared data"), withMode(Entry::hardlink("mnt/copy.txt", "orig.txt"), 0604)},
        spec("pax"));
    const ExtractResult result = extract(dir / "a.tar", dir / "out");
    EXPECT_EQ(result.files, 2);
    // "shared data" is 11 bytes and is written twice, so the copy adds to the byte count where a
    // link would add no data.
    EXPECT_EQ(result.bytes, 22);
    EXPECT_EQ(readFile(dir / "out/mnt/copy.txt"), "shared data");
    EXPECT_FALSE(fs::equivalent(dir / "out/orig.txt", dir / "out/mnt/copy.txt"));
    EXPECT_EQ(permissionsOf(dir / "out/mnt/copy.txt"), 0604u); // the link entry's own mode
}

TEST(ExtractTest, ProgressEndsWithDone) {
    TempDir dir;
    writeArchive(dir / "a.zip",
                 {Entry::file("one.bin", randomBytes(2 << 20, 1)), Entry::file("two.txt", "2")});
    // Progress is measured against the archive's size on disk, not against the size of the
    // extracted data.
    const auto total = static_cast<int64_t>(fs::file_size(dir / "a.zip"));
    std::vector<OpProgress> reports;
    extract(dir / "a.zip", dir / "out", {}, {}, {}, OverwriteMode::keepBoth,
            [&](const OpProgress& p) { reports.push_back(p); });
    // Fatal, because front() and back() below are undefined on an empty vector.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front().label, "one.bin");
    EXPECT_EQ(reports.front().total, total);
    EXPECT_EQ(reports.back(), (OpProgress{total, total, "Done"}));
}

TEST(ExtractTest, CancellationRemovesThePartialFile) {
    TempDir dir;
    writeArchive(dir / "a.zip", {Entry::file("one.bin", randomBytes(100000, 1))});
    std::stop_source stopped;
    // Stop is requested before the call. The destination is still created, since is_empty would
    // throw for a path that does not exist, but no entry reaches it.
    stopped.request_stop();
    EXPECT_THROW(
        extract(dir / "a.zip", dir / "before", {}, {}, {}, OverwriteMode::keepBoth, {}, stopped.get_token()),
        ArchiveError);
    EXPECT_TRUE(fs::is_empty(dir / "before"));

    // Cancelled once the file is being written: the first report comes just before its data.
    std::stop_source source;
    try {
        extract(
            dir / "a.zip", dir / "during", {}, {}, {}, OverwriteMode::keepBoth,
            [&](const OpProgress&) { source.request_stop(); }, source.get_token());
        ADD_FAILURE() << "not cancelled";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error, ArchiveError::cancelled());
    }
    EXPECT_TRUE(fs::is_empty(dir / "during"));
}

// Every failure while a file is written removes that file and keeps what was written before.
TEST(ExtractTest, FailuresRemoveThePartialFileOnly) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& dir)> make; // returns the archive to extract
        std::function<void(const std::exception_ptr&)> check;
        std::optional<std::string> password;
    };
    const std::string good = "written before the failure";
    const std::string payload = randomBytes(300000, 9);
    // Returns a checker that holds its own copy of the expected error, since it outlives this
    // call. An exception of another type is not caught here and fails the test by escaping.
    const auto expectArchiveError = [](ArchiveError expected) {
        return [expected](const std::exception_ptr& failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const ArchiveError& error) {
                EXPECT_EQ(error, expected);
            }
        };
    };
    // Compares only the kind, because the message depends on the format and on the damage.
    const auto expectFailed = [](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ArchiveError& error) {
            EXPECT_EQ(error.kind(), ArchiveError::Case::failed) << error.what();
        }
    };
    const Case cases[] = {
        {"wrong password",
         [&](const fs::path& dir) {
             writeFile(dir / "in/ok.txt", good);
             writeFile(dir / "in/bad.bin", payload);
             const auto zipWithEncryptedEntry = [&] {
                 // The zip tool adds to an archive that already exists, so the old one goes first.
                 // It then runs twice: once for the plain ok.txt and once with a password for
                 // bad.bin, which leaves only the second entry encrypted.
                 fs::remove(dir / "a.zip");
                 const auto zip =
                     run("cd " + shellQuoted(dir / "in") + " && zip -q " + shellQuoted(dir / "a.zip") +
                         " ok.txt && zip -q -P SECRET " + shellQuoted(dir / "a.zip") + " bad.bin");
                 EXPECT_EQ(zip.exitCode, 0) << zip.output;
             };
             // ZipCrypto verifies a password against very little data, so a wrong one is accepted
             // by chance about once in 256 archives. The case needs an archive that refuses "not
             // it" outright, or the error would be a data error instead.
             makeUntilZipCryptoRefuses(zipWithEncryptedEntry, dir / "a.zip", "bad.bin", "not it");
             return dir / "a.zip";
         },
         expectArchiveError(ArchiveError::passwordRequired(true)), "not it"},
        {"bad CRC",
         [&](const fs::path& dir) {
             // Stored without compression, the payload appears verbatim in the archive and can be
             // found by its first 64 bytes.
             writeArchive(dir / "a.zip", {Entry::file("ok.txt", good), Entry::file("bad.bin", payload)},
                          spec("zip", "", "zip:compression=store"));
             std::string bytes = readFile(dir / "a.zip");
             // One flipped bit two thirds into the 300,000 bytes: the data still reads without a
             // format error and only the checksum reveals the damage.
             bytes[bytes.find(payload.substr(0, 64)) + 200000] ^= 1;
             writeFile(dir / "a.zip", bytes);
             return dir / "a.zip";
         },
         expectFailed, std::nullopt},
        {"truncated tar.gz",
         [&](const fs::path& dir) {
             writeArchive(dir / "a.tar.gz", {Entry::file("ok.txt", good), Entry::file("bad.bin", payload)},
                          spec("pax", "gzip"));
             // Random bytes hardly compress, so the archive is about 300,000 bytes long and loses
             // its last third. The cut falls inside bad.bin, well after ok.txt.
             fs::resize_file(dir / "a.tar.gz", fs::file_size(dir / "a.tar.gz") - 100000);
             return dir / "a.tar.gz";
         },
         expectFailed, std::nullopt},
        {"corrupt 7z",
         [&](const fs::path& dir) {
             writeArchive(dir / "a.7z", {Entry::file("ok.txt", good), Entry::file("bad.bin", payload)},
                          spec("7zip", "", "7zip:compression=store"));
             std::string bytes = readFile(dir / "a.7z");
             bytes[bytes.find(payload.substr(0, 64)) + 200000] ^= 1;
             writeFile(dir / "a.7z", bytes);
             return dir / "a.7z";
         },
         expectFailed, std::nullopt},
        {"multi-part zip with a short middle part",
         [&](const fs::path& dir) {
             writeArchive(dir / "set.zip", {Entry::file("ok.txt", good), Entry::file("bad.bin", payload)},
                          spec("zip", "", "zip:compression=store"));
             // A little over 300,000 bytes gives parts of 120,000, 120,000 and the rest. The
             // middle one is cut by 20,000, so the gap lies within bad.bin's data. The joined
             // archive is deleted to leave only the parts.
             const auto parts = splitByHand(dir / "set.zip", 120000);
             fs::resize_file(parts[1], 100000);
             fs::remove(dir / "set.zip");
             return parts[0];
         },
         expectFailed, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path archive = c.make(dir.path());
        writeFile(dir / "out/already.txt", "kept");
        const std::exception_ptr failure = failureOf([&] { extract(archive, dir / "out", c.password); });
        // Fatal, because the checkers rethrow this pointer and rethrowing a null one is undefined.
        ASSERT_TRUE(failure);
        c.check(failure);
        EXPECT_EQ(readFile(dir / "out/already.txt"), "kept");
        EXPECT_EQ(readFile(dir / "out/ok.txt"), good);
        EXPECT_FALSE(fs::exists(dir / "out/bad.bin"));
    }
}

TEST(ExtractTest, FullDiskFailsWithTheFileErrorAndRemovesTheFile) {
    SmallFileSystem disk("1m");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    TempDir dir;
    // The archive lives outside the small disk, so the 1 MiB is there for the output alone: ok.txt
    // fits and the 3 MiB of random data cannot.
    writeArchive(dir / "a.zip",
                 {Entry::file("ok.txt", "small"), Entry::file("big.bin", randomBytes(3 << 20, 4))});
    try {
        extract(dir / "a.zip", disk.path() / "out");
        ADD_FAILURE() << "no error";
    } catch (const fs::filesystem_error& error) {
        // A full disk surfaces as the file system's own error with its code, not as an
        // ArchiveError, so callers have to handle both types.
        EXPECT_EQ(error.code(), std::errc::no_space_on_device);
    }
    EXPECT_EQ(readFile(disk.path() / "out/ok.txt"), "small");
    EXPECT_FALSE(fs::exists(disk.path() / "out/big.bin"));
}

// A name the file system refuses is the entry's own fault: it is skipped with a warning, not an error.
TEST(ExtractTest, FileThatCannotBeCreated) {
    TempDir dir;
    // 300 bytes is over the usual limit of 255 for one path component, while a pax header can
    // store it.
    const std::string longName(300, 'n');
    writeArchive(dir / "a.tar", {Entry::file(longName, "x")}, spec("pax"));
    const ExtractResult result = extract(dir / "a.tar", dir / "out");
    EXPECT_THAT(result.warnings, ElementsAre("Skipped " + longName + ": File name too long"));
    EXPECT_EQ(result.files, 0);
    EXPECT_TRUE(result.written.empty());
}

TEST(ExtractTest, OpenFailuresAndMissingDestination) {
    TempDir dir;
    writeFile(dir / "plain.txt", "not an archive at all");
    EXPECT_THROW(extract(dir / "missing.zip", dir / "out"), ArchiveError);
    try {
        extract(dir / "plain.txt", dir / "out");
        ADD_FAILURE() << "no error";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error, ArchiveError::failed("Not an archive, or the format is not supported."));
    }
    // A file where the destination should be is the platform's error.
    writeArchive(dir / "a.zip", {Entry::file("x", "y")});
    // The parent of this destination is a regular file, so the folder cannot be created.
    EXPECT_THROW(extract(dir / "a.zip", dir / "plain.txt" / "out"), fs::filesystem_error);
}

// Replace never loses the file it replaces: the new file is written under a hidden name beside it and
// takes its place only once complete, so damage or a cancellation leaves the old file as it was.
TEST(ExtractTest, ReplaceKeepsTheOldFileWhenTheNewOneFails) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& dir)> make; // an archive whose notes.txt cannot be finished
        ArchiveError::Case failure;
    };
    const std::string text = "the new notes, never complete " + std::string(100000, 'n');
    const Case cases[] = {
        {"damaged ZIP entry",
         [&](const fs::path& dir) {
             // The text is long and repetitive, so it is compressed, which the damage to its first
             // deflate block depends on.
             writeArchive(dir / "a.zip", {Entry::file("notes.txt", text)});
             damageDeflateData(dir / "a.zip", "notes.txt");
             return dir / "a.zip";
         },
         ArchiveError::Case::failed},
        {"bad gzip trailer",
         [&](const fs::path& dir) {
             writeArchive(dir / "notes.txt.gz", {Entry::file("ignored", text)}, spec("raw", "gzip"));
             std::string bytes = readFile(dir / "notes.txt.gz");
             // A gzip stream ends with four bytes of CRC-32 and four of length. All the data
             // decompresses correctly before this mismatch shows, so the old file may be replaced
             // only after the end of the stream has been checked.
             bytes[bytes.size() - 8] ^= 1; // the CRC-32
             writeFile(dir / "notes.txt.gz", bytes);
             return dir / "notes.txt.gz";
         },
         ArchiveError::Case::failed},
        {"cancel mid-entry",
         [&](const fs::path& dir) {
             // 4 MiB stored uncompressed spans several blocks, so data is still to come when the
             // second report arrives.
             writeArchive(dir / "a.zip", {Entry::file("notes.txt", randomBytes(4 << 20, 6))},
                          spec("zip", "", "zip:compression=store"));
             return dir / "a.zip";
         },
         ArchiveError::Case::cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path archive = c.make(dir.path());
        const fs::path out = dir / "out";
        writeFile(out / "notes.txt", "PRECIOUS");
        // Cancelled at the second report: the first waits out the 0.1 s between reports, so the second
        // comes with the first block of data, already written beside the old file.
        std::stop_source stop;
        int reports = 0;
        std::vector<std::string> namesWhenCancelled;
        const ProgressHandler progress = [&](const OpProgress&) {
            // In the damage rows the handler does nothing, so the error can come only from the
            // data.
            if (c.failure != ArchiveError::Case::cancelled)
                return;
            if (++reports == 1) {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
            } else if (reports == 2) {
                // Lists the folder before asking for the stop, while the unfinished file is still
                // there.
                namesWhenCancelled = sortedNamesIn(out);
                stop.request_stop();
            }
        };
        const ArchiveError error = errorOf(
            [&] { extract(archive, out, {}, {}, {}, OverwriteMode::replace, progress, stop.get_token()); });
        EXPECT_EQ(error.kind(), c.failure) << error.what();
        EXPECT_EQ(readFile(out / "notes.txt"), "PRECIOUS");
        // The unfinished file must be gone as well, so exactly the old name remains.
        EXPECT_EQ(sortedNamesIn(out), std::vector<std::string>{"notes.txt"});
        if (c.failure == ArchiveError::Case::cancelled) {
            // Two names prove that the new data was being written beside the old file. The hidden
            // one sorts first because "." comes before "n".
            ASSERT_EQ(namesWhenCancelled.size(), 2u);
            EXPECT_TRUE(namesWhenCancelled.front().starts_with(".ombrix-")) << namesWhenCancelled.front();
        }
    }
}

// The hidden name beside a file whose name is near the limit still fits, so such a file is replaced too.
TEST(ExtractTest, ReplacesAFileWithALongName) {
    TempDir dir;
    // 250 bytes fit the usual limit of 255, but the eight-character prefix of the hidden name in
    // front of the whole name would make 258.
    const std::string name(250, 'n');
    writeArchive(dir / "a.tar", {Entry::file(name, "new")}, spec("pax"));
    writeFile(dir / "out" / name, "old");
    const ExtractResult result = extract(dir / "a.tar", dir / "out", {}, {}, {}, OverwriteMode::replace);
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(readFile(dir / "out" / name), "new");
    EXPECT_EQ(sortedNamesIn(dir / "out"), std::vector<std::string>{name});
}

// A data error names its entry by its path in the archive, as the integrity test does, whatever part
// of the path is taken off; a password error is still told apart on the library's text alone, so an
// entry named like one stays a plain failure.
TEST(ExtractTest, DataErrorNamesItsEntry) {
    struct Case {
        std::string entry;
        std::string base;
    };
    // With base "src" the file goes to sub/numbers.txt, yet the message must still give
    // src/sub/numbers.txt. The last row has "password" in its name, which must not turn a data
    // error into a request for a password.
    for (const Case& c :
         {Case{"src/sub/numbers.txt", ""}, Case{"src/sub/numbers.txt", "src"}, Case{"password.txt", ""}}) {
        SCOPED_TRACE(c.entry + " base " + c.base);
        TempDir dir;
        std::string numbers;
        // Gives 108,890 bytes of digits and newlines, which compress well, so the entry holds
        // deflate data to damage.
        for (int n = 0; n < 20000; ++n)
            numbers += std::to_string(n) + "\n";
        writeArchive(dir / "a.zip", {Entry::file("ok.txt", "fine"), Entry::file(c.entry, numbers)});
        damageDeflateData(dir / "a.zip", c.entry);
        EXPECT_EQ(errorOf([&] { extract(dir / "a.zip", dir / "out", {}, {}, c.base); }),
                  ArchiveError::failed(c.entry + ": ZIP decompression failed (-3)"));
    }
}
