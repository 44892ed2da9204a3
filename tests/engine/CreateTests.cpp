/*
 * Creates archives from real folder trees and judges them from outside: by reading them back, by
 * unpacking them with other tools and by looking at what is left on disk. The tests follow the
 * path of a creation, from filtering and collecting items through writing into a temporary folder
 * to moving the result over the destination. The fixture hands each test its own source tree and
 * temporary folder, and many tests end by checking that the latter is empty, after success and
 * failure alike. Tests that need an immutable folder, a mounted file system or other tools skip
 * themselves where these are not to be had.
 */
#include "ArchiveError.h"
#include "Create.h"
#include "DiskItems.h"
#include "EngineTestSupport.h"
#include "Rewrite.h"
#include "TempOutput.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;
using ArchiveEngine::DiskItem;

namespace {

using Kind = DiskItem::Kind;

// A folder tree as text: "d" for a folder, "l:<target>" for a link, "f:<contents>" for a file.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    // A map sorts by path, so two trees compare equal whatever order their folders are read in.
    // Times and permissions are not part of the comparison.
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = it->path().lexically_relative(root).string();
        // Links are tested first because is_directory follows them: a link to a folder would
        // otherwise be recorded as "d". The iterator itself does not descend into linked folders
        // by default.
        if (it->is_symlink())
            tree[rel] = "l:" + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            tree[rel] = "d";
        else
            tree[rel] = "f:" + readFile(it->path());
    }
    return tree;
}

// Keeps the order of the items, so comparing the result also checks how they were sorted.
std::vector<std::string> rels(const std::vector<DiskItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items)
        out.push_back(item.rel);
    return out;
}

// Throws if the folder does not exist, so a test also fails when an operation removes the
// temporary folder itself.
bool isEmptyFolder(const fs::path& folder) {
    return fs::is_empty(folder);
}

const WriterSpec zipSpec{OutFormat::zip, 5, std::nullopt, ZipEncryption::aes256};

class CreateTest : public ::testing::Test {
protected:
    // A tree with the names that trip tools up: spaces, non-ASCII, an empty folder, links.
    void makeTree() {
        // Random bytes hardly compress, so this file stays large inside the archive too. Its size
        // and the lengths of the texts below are added up in PeersExtractTheSameTree and must
        // change together with it.
        writeFile(src / "Photos" / "a.jpg", randomBytes(70000));
        writeFile(src / "Photos" / "name with spaces.txt", "spaces");
        writeFile(src / "Photos" / "Ünïcødé ñame.txt", "unicode");
        fs::create_directories(src / "Photos" / "empty");
        // Both links have relative targets, which still resolve after the tree is unpacked
        // elsewhere and which snapshot compares as text.
        fs::create_directory_symlink("empty", src / "Photos" / "to-folder");
        fs::create_symlink("a.jpg", src / "Photos" / "link.jpg");
        writeFile(src / "top.txt", "top");
    }

    // Must stay above `src`, whose initializer uses it: members are initialized in the order of
    // their declaration.
    TempDir dir;
    TempDir temp; // the temporary folder of the operations, to see that nothing is left there
    // Just a path at first. Nothing exists there until a test writes below it or creates the
    // folder.
    fs::path src = dir / "src";
};

TEST(JunkTest, Table) {
    // File names are judged by the last part of the path, with letter case and ignoring a trailing
    // slash. "__MACOSX" is junk as the whole path or as a folder with something below it, at any
    // depth; at the end of a longer path, as in "a/__MACOSX", it is not.
    const std::pair<const char*, bool> cases[] = {
        {".DS_Store", true},  {"a/.DS_Store", true},  {"x/.DS_Store/", true},  {"._photo.jpg", true},
        {"a/._b", true},      {"Thumbs.db", true},    {"a/desktop.ini", true}, {"__MACOSX", true},
        {"__MACOSX/a", true}, {"a/__MACOSX/b", true}, {"a/__MACOSX", false},   {"thumbs.db", false},
        {"_.x", false},       {"a.DS_Store", false},  {"a__MACOSX/b", false},  {"photo.jpg", false},
    };
    for (const auto& [path, junk] : cases)
        EXPECT_EQ(ArchiveEngine::isJunk(path), junk) << path;
}

TEST_F(CreateTest, CollectingLeavesJunkOutButKeepsANestedMacosxFolder) {
    writeFile(src / "Photos" / "a.jpg", "a");
    writeFile(src / "Photos" / ".DS_Store", "junk");
    writeFile(src / "Photos" / "__MACOSX" / "x", "junk");
    const auto items = ArchiveEngine::collectItems({src / "Photos"}, true, "");
    // The nested "__MACOSX" folder stays, but its file "x" goes, since its path runs through that
    // folder.
    EXPECT_EQ(rels(items), (std::vector<std::string>{"Photos", "Photos/__MACOSX", "Photos/a.jpg"}));
    EXPECT_EQ(items[0].kind, Kind::dir);
    EXPECT_EQ(items[2].kind, Kind::file);
    EXPECT_EQ(items[2].size, 1);
    // Without the filter: the folder, its two files, the nested folder and the file in it.
    EXPECT_EQ(rels(ArchiveEngine::collectItems({src / "Photos"}, false, "")).size(), 5u);
}

TEST_F(CreateTest, ChosenJunkIsLeftOutOnlyWithTheFilter) {
    for (const char* name : {"__MACOSX", "Thumbs.db", "._x", ".DS_Store", "desktop.ini"}) {
        writeFile(src / name, "junk");
        // The filter also covers items chosen by hand. The outcome is an empty list, not an error
        // from collecting.
        EXPECT_TRUE(ArchiveEngine::collectItems({src / name}, true, "").empty()) << name;
        EXPECT_EQ(ArchiveEngine::collectItems({src / name}, false, "").size(), 1u) << name;
    }
}

TEST_F(CreateTest, CollectingSortsByCodePointsFollowsNoLinksAndSkipsWhatCannotBeArchived) {
    // "a/x" makes a folder "a" beside "a b", which shows whether sorting compares whole paths or
    // goes folder by folder.
    for (const char* name : {"b", "B", "a b", "a/x", "é", "Z"})
        writeFile(src / "d" / name, name);
    fs::create_directory_symlink(src / "d" / "a", src / "d" / "c");
    ASSERT_EQ(::mkfifo((src / "d" / "pipe").c_str(), 0644), 0);
    const auto items = ArchiveEngine::collectItems({src / "d"}, false, "x/y");
    // Whole paths are compared: a space sorts before a slash, so "a b" comes between the folder
    // "a" and its content "a/x". Capitals precede small letters and "é" follows them all. The pipe
    // is missing without an error, and the prefix "x/y" gets no items of its own.
    EXPECT_EQ(rels(items), (std::vector<std::string>{"x/y/d", "x/y/d/B", "x/y/d/Z", "x/y/d/a", "x/y/d/a b",
                                                     "x/y/d/a/x", "x/y/d/b", "x/y/d/c", "x/y/d/é"}));
    // Item 7 is "x/y/d/c". Its url is the link itself, not the folder it points to, and nothing
    // like "c/x" was collected through it.
    EXPECT_EQ(items[7].kind, Kind::link);
    EXPECT_EQ(items[7].url, src / "d" / "c");
}

// "." and ".." stand for folders: their items are named after those folders, never "." or "..".
TEST_F(CreateTest, DotSourcesAreNamedAfterTheFoldersTheyStandFor) {
    writeFile(src / "inner" / "a.txt", "a");
    writeFile(src / "b.txt", "b");
    // "inner/.." is `src` itself, so b.txt, which lies beside "inner", is collected as well.
    EXPECT_EQ(rels(ArchiveEngine::collectItems({src / "inner" / ".."}, false, "")),
              (std::vector<std::string>{"src", "src/b.txt", "src/inner", "src/inner/a.txt"}));
    EXPECT_EQ(rels(ArchiveEngine::collectItems({src / "inner" / "."}, false, "p")),
              (std::vector<std::string>{"p/inner", "p/inner/a.txt"}));
}

// A tree deeper than the system can name by path: its files cannot be read, so the creation fails with
// the system's reason and the path instead of writing an archive that lacks them.
TEST_F(CreateTest, ATreeTooDeepToReadFailsTheCreation) {
    // Each name stays below the usual limit of 255 bytes for one name. 25 levels of 200 characters
    // and a slash come to 5025, beyond the 4096 that Linux allows for a path.
    const std::string level(200, 'd');
    fs::create_directories(src);
    int fd = ::open(src.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int depth = 0; depth < 25; ++depth) {
        // Every level is made relative to the open folder above it, because a full path would be
        // refused long before the bottom is reached.
        ASSERT_EQ(::mkdirat(fd, level.c_str(), 0755), 0);
        const int next = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        // Checked after the parent is closed, so that a failure here leaks no descriptor.
        ASSERT_GE(next, 0);
        fd = next;
    }
    const int file = ::openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(fd);

    const fs::path destination = dir / "deep.zip";
    try {
        ArchiveEngine::create({src}, destination, zipSpec, false, {}, {}, temp.path());
        // ADD_FAILURE lets the test go on, where FAIL would return and skip the removal of the
        // deep tree at the end.
        ADD_FAILURE() << "an archive without the deepest levels was reported as complete";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::errc::filename_too_long);
        // The exact level at which reading fails is left open; the path only has to lie inside the
        // deep tree.
        EXPECT_TRUE(error.path1().string().starts_with(src.string() + "/" + level)) << error.what();
    }
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_TRUE(isEmptyFolder(temp.path()));
    run("rm -rf " + shellQuoted(src)); // deeper than the test support's own removal can reach
}

// When the archive's folder takes no new names (here: made immutable, which holds even for root) but
// the archive file itself can be written, a new or edited archive is copied over the file in place.
TEST_F(CreateTest, AnArchiveInALockedFolderIsOverwrittenInPlace) {
    const fs::path locked = dir / "locked";
    const fs::path existing = locked / "existing.zip";
    writeFile(existing, "old archive");
    writeFile(src / "a.txt", "new contents");
    // Result and error text are stored and judged after the block below, when the folder is no
    // longer held immutable.
    std::optional<WriteResult> result;
    std::string failure;
    bool refusesNewNames = false;
    {
        const ImmutableFolder immutable(locked);
        if (!immutable.made())
            GTEST_SKIP() << "cannot make a folder immutable here";
        try {
            result = ArchiveEngine::create({src / "a.txt"}, existing, zipSpec, false, {}, {}, temp.path());
            // An edit replaces the archive the same way.
            ArchiveEngine::rewrite(existing, existing, zipSpec, std::nullopt, {.newFolders = {"added"}}, {},
                                   {}, temp.path());
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // Proves that the folder really took no new names. Without this, the test could pass by
        // way of an ordinary replacement and say nothing about writing in place.
        refusesNewNames = ::open((locked / "probe").c_str(), O_WRONLY | O_CREAT, 0644) < 0;
    }

    EXPECT_TRUE(refusesNewNames);
    // Covers the creation. If only the edit fails, `result` is already set and the entry count
    // below shows it.
    ASSERT_TRUE(result) << failure;
    const std::vector<Entry> entries = readArchive(existing);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].contents, "new contents");
    EXPECT_EQ(entries[1].path, "added/");
    // One file in the folder: neither the probe nor a temporary copy was left beside the archive.
    EXPECT_EQ(snapshot(locked).size(), 1u);
    EXPECT_TRUE(isEmptyFolder(temp.path()));
}

TEST_F(CreateTest, ChosenItemsThatCannotBeArchivedAreRefused) {
    // The pipe lies beside `src`, in `dir`, because `src` itself does not exist in this test.
    ASSERT_EQ(::mkfifo((src.string() + "-pipe").c_str(), 0644), 0);
    // A missing item is reported with its full path, one of the wrong kind with its name. Inside a
    // collected folder a pipe is passed over silently; chosen directly, it is an error.
    const struct {
        fs::path path;
        std::string message;
    } cases[] = {
        {dir / "missing", "Not found: " + (dir / "missing").string()},
        {src.string() + "-pipe", "“" + src.filename().string() + "-pipe” is not a regular file."},
    };
    for (const auto& c : cases) {
        try {
            ArchiveEngine::create({c.path}, dir / "out.zip", zipSpec, false, {}, {}, temp.path());
            FAIL() << c.path;
        } catch (const ArchiveError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    try {
        // An empty list of sources is refused too, instead of giving an empty archive.
        ArchiveEngine::create({}, dir / "out.zip", zipSpec, false, {}, {}, temp.path());
        FAIL();
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error.message(), "Nothing to archive.");
    }
    EXPECT_FALSE(fs::exists(dir / "out.zip"));
    EXPECT_TRUE(isEmptyFolder(temp.path()));
}

struct PeerCase {
    OutFormat format;
    int level;
};

// Joins the folders of CreateTest with a format and level for each run.
class CreatePeerTest : public CreateTest, public ::testing::WithParamInterface<PeerCase> {};

// What Ombrix writes, real peers list and extract to the same tree.
TEST_P(CreatePeerTest, PeersExtractTheSameTree) {
    if (!hasTool("bsdtar") || !hasTool("7zz") || !hasTool("unzip"))
        GTEST_SKIP() << "peer tools missing";
    makeTree();
    const auto [format, level] = GetParam();
    const fs::path out = dir / ("out." + std::string(fileExtension(format)));
    const auto result =
        ArchiveEngine::create({src / "Photos", src / "top.txt"}, out,
                              {format, level, {}, ZipEncryption::aes256}, false, {}, {}, temp.path());
    EXPECT_EQ(result.url, out);
    // Files alone are counted: three in Photos and top.txt. The folders and the two links add
    // nothing here or to the input bytes.
    EXPECT_EQ(result.files, 4);
    EXPECT_EQ(result.inputBytes, 70000 + 6 + 7 + 3);
    EXPECT_EQ(result.outputBytes, static_cast<int64_t>(fs::file_size(out)));
    EXPECT_TRUE(isEmptyFolder(temp.path()));

    // Taken relative to `src`, the paths begin with "Photos" and "top.txt", just as the entries
    // do, so the two trees can be compared directly.
    const auto expected = snapshot(src);
    // 7-Zip unpacks a compressed tar in two steps.
    const bool compressedTar =
        format == OutFormat::tarGz || format == OutFormat::tarBz2 || format == OutFormat::tarXz;
    // The target folder is appended to each command, so its option has to come last; 7-Zip wants
    // the path directly after "-o". The second 7zz reads from a pipe, which has no file name to
    // tell the type from, hence "-ttar".
    std::vector<std::string> commands = {"bsdtar -xf " + shellQuoted(out) + " -C ",
                                         compressedTar
                                             ? "7zz x -so " + shellQuoted(out) + " | 7zz x -si -ttar -y -o"
                                             : "7zz x -y " + shellQuoted(out) + " -o"};
    if (format == OutFormat::zip)
        commands.push_back("unzip -q " + shellQuoted(out) + " -d ");
    for (const auto& command : commands) {
        // A new folder for each tool, so that files unpacked by one cannot hide what the next one
        // misses.
        TempDir unpacked;
        const auto run_ = run(command + shellQuoted(unpacked.path()));
        ASSERT_EQ(run_.exitCode, 0) << command << run_.output;
        EXPECT_EQ(snapshot(unpacked.path()), expected) << command;
    }
    // Eight entries: top.txt, Photos, its three files, the empty folder and the two links. This
    // catches doubled entries, which unpacking would merge unnoticed.
    EXPECT_EQ(run("bsdtar -tf " + shellQuoted(out) + " | grep -c .").output, "8\n");
}

INSTANTIATE_TEST_SUITE_P(Formats, CreatePeerTest,
                         ::testing::Values(PeerCase{OutFormat::zip, 5}, PeerCase{OutFormat::zip, 0},
                                           PeerCase{OutFormat::sevenZip, 0}, PeerCase{OutFormat::sevenZip, 5},
                                           PeerCase{OutFormat::sevenZip, 9}, PeerCase{OutFormat::tar, 5},
                                           PeerCase{OutFormat::tarGz, 5}, PeerCase{OutFormat::tarBz2, 5},
                                           PeerCase{OutFormat::tarXz, 5}),
                         [](const auto& info) {
                             // GoogleTest accepts letters, digits and underscores in these names
                             // and wants them unique. The raw value fits where the extension
                             // "tar.gz" would not, and the level tells "zip5" from "zip0".
                             return std::string(rawValue(info.param.format)) +
                                    std::to_string(info.param.level);
                         });

TEST_F(CreateTest, SingleFileFormatsHoldExactlyOneFile) {
    // A part that hardly compresses followed by one that compresses very well, 103000 bytes
    // together.
    const std::string contents = randomBytes(3000) + std::string(100000, 'x');
    writeFile(src / "notes.txt", contents);
    writeFile(src / "other.txt", "other");
    fs::create_directory(src / "folder");
    fs::create_symlink("notes.txt", src / "link");
    const std::pair<OutFormat, std::string> formats[] = {
        {OutFormat::gz, "gzip -dc"}, {OutFormat::bz2, "bzip2 -dc"}, {OutFormat::xz, "xz -dc"}};
    for (const auto& [format, decompress] : formats) {
        const fs::path out = dir / ("notes.txt." + std::string(fileExtension(format)));
        const WriterSpec spec{format, 5, {}, ZipEncryption::aes256};
        const auto result = ArchiveEngine::create({src / "notes.txt"}, out, spec, false, {}, {}, temp.path());
        EXPECT_EQ(result.files, 1);
        // Compared inside EXPECT_TRUE, so that a failure does not print the whole contents.
        EXPECT_TRUE(run(decompress + " " + shellQuoted(out)).output == contents) << decompress;

        const std::string refusal =
            std::string(label(format)) +
            " compresses a single file. Choose ZIP, 7Z or TAR for several files or folders.";
        // A link is refused even though it points to a regular file, and so is a second file
        // beside a valid one.
        const std::vector<std::vector<fs::path>> refused = {
            {src / "folder"}, {src / "link"}, {src / "notes.txt", src / "other.txt"}};
        for (const auto& sources : refused) {
            try {
                ArchiveEngine::create(sources, dir / "refused", spec, false, {}, {}, temp.path());
                FAIL() << sources.front();
            } catch (const ArchiveError& error) {
                EXPECT_EQ(error.message(), refusal);
            }
        }
    }
    // One check for all nine refused attempts, which share this destination.
    EXPECT_FALSE(fs::exists(dir / "refused"));
}

TEST_F(CreateTest, ProgressCountsFileBytesUnderTheItemsPath) {
    writeFile(src / "big", randomBytes(3 << 20));
    std::vector<OpProgress> reports;
    ArchiveEngine::create(
        {src / "big"}, dir / "out.tar", {OutFormat::tar, 0, {}, ZipEncryption::aes256}, false,
        [&](const OpProgress& p) { reports.push_back(p); }, {}, temp.path());
    ASSERT_FALSE(reports.empty());
    // The first report comes after 1 MiB of the 3 MiB. How many follow depends on the throttle and
    // the speed of the machine, so they are not checked.
    EXPECT_EQ(reports.front(), (OpProgress{1 << 20, 3 << 20, "big"})); // the first report always goes through
}

TEST_F(CreateTest, CreatingOverAFileReplacesItAndKeepsItsPermissions) {
    writeFile(src / "a.txt", "new");
    // The old file gets mode 0600, which a newly created file would not normally have, so finding
    // it afterwards shows that it was carried over.
    const fs::path out = dir / "out.zip";
    writeFile(out, "old archive");
    ::chmod(out.c_str(), 0600);
    ArchiveEngine::create({src / "a.txt"}, out, zipSpec, false, {}, {}, temp.path());
    EXPECT_EQ(readArchive(out).at(0).contents, "new");
    EXPECT_EQ(fs::status(out).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// A failed or cancelled create leaves nothing: no destination, no temporary output.
TEST_F(CreateTest, FailureAndCancellationLeaveNothingBehind) {
    // Large enough to cause a progress report while it is copied, before 2.bin is opened. The
    // handlers below rely on that to step in at this moment.
    writeFile(src / "1.bin", randomBytes(2 << 20));
    writeFile(src / "2.bin", "second");
    writeFile(src / "3.bin", "third");
    const fs::path out = dir / "out.zip";
    const std::vector<fs::path> sources = {src / "1.bin", src / "2.bin", src / "3.bin"};

    // The stop is requested before the start, so no work may be done at all.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(ArchiveEngine::create(sources, out, zipSpec, false, {}, stopped.get_token(), temp.path()),
                 ArchiveError);

    std::stop_source stop; // cancelled while the first file is copied
    EXPECT_THROW(ArchiveEngine::create(
                     sources, out, zipSpec, false, [&](const OpProgress&) { stop.request_stop(); },
                     stop.get_token(), temp.path()),
                 ArchiveError);

    // A chosen file that vanishes after collecting fails with the file system's error.
    const auto removeSecond = [&](const OpProgress&) { fs::remove(src / "2.bin"); };
    EXPECT_THROW(ArchiveEngine::create(sources, out, zipSpec, false, removeSecond, {}, temp.path()),
                 fs::filesystem_error);

    // One that turns into a pipe is refused instead of blocking the copy.
    writeFile(src / "2.bin", "second");
    const auto pipeSecond = [&](const OpProgress&) {
        // Swaps the file once: after that 2.bin is a pipe and no longer a regular file, so further
        // reports leave it alone.
        if (fs::is_regular_file(src / "2.bin")) {
            fs::remove(src / "2.bin");
            ::mkfifo((src / "2.bin").c_str(), 0644);
        }
    };
    try {
        ArchiveEngine::create(sources, out, zipSpec, false, pipeSecond, {}, temp.path());
        FAIL() << "a pipe was archived";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error.message(), "Cannot read " + (src / "2.bin").string());
    }
    // Checked after all four attempts, so a leftover from any of them is found.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(isEmptyFolder(temp.path()));
}

TEST(TempOutputTest, NamesTheOutputAfterTheDestinationWithAFreshUuid) {
    const fs::path a = ArchiveEngine::tempURL("/x/My Archive.zip", "/t");
    const fs::path b = ArchiveEngine::tempURL("/x/My Archive.zip", "/t");
    EXPECT_EQ(a.parent_path(), "/t");
    // Same destination and folder, different names: two operations on one archive do not share a
    // temporary file.
    EXPECT_NE(a, b);
    const std::string name = a.filename().string();
    // A prefix of 7 characters, a UUID of 36, a hyphen and the 14 of "My Archive.zip". Being an
    // ASSERT, it also guards the index used below.
    ASSERT_EQ(name.size(), 7 + 36 + 1 + 14);
    EXPECT_TRUE(name.starts_with("ombrix-"));
    EXPECT_TRUE(name.ends_with("-My Archive.zip"));
    // In the text of a UUID the version digit follows 8 digits, a hyphen, 4 digits and a hyphen,
    // which puts it at index 14.
    EXPECT_EQ(name[7 + 14], '4'); // version 4
    // Without a second argument the output goes to the system's temporary folder.
    EXPECT_EQ(ArchiveEngine::tempURL("/x/a.zip").parent_path(), ArchiveEngine::systemTempFolder());
}

// Moving into place across file systems: the destination is the old file or the whole new one.
class MoveAcrossFileSystemsTest : public CreateTest {
protected:
    void SetUp() override {
        if (!small.mounted())
            GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    // A mount of its own, so a rename from the other folders into it is impossible and the data
    // must be copied. At 1 MiB it is also small enough to be filled on purpose.
    SmallFileSystem small{"1m"};
};

TEST_F(MoveAcrossFileSystemsTest, NewAndExistingDestinationsAreReplacedWhole) {
    writeFile(src / "a.txt", "new contents");
    const fs::path fresh = small.path() / "fresh.zip";
    ArchiveEngine::create({src / "a.txt"}, fresh, zipSpec, false, {}, {}, temp.path());
    EXPECT_EQ(readArchive(fresh).at(0).contents, "new contents");

    const fs::path existing = small.path() / "existing.zip";
    writeFile(existing, "old");
    ::chmod(existing.c_str(), 0640);
    ArchiveEngine::create({src / "a.txt"}, existing, zipSpec, false, {}, {}, temp.path());
    EXPECT_EQ(readArchive(existing).at(0).contents, "new contents");
    // The mode survives although the contents arrive as a copy from another file system.
    EXPECT_EQ(fs::status(existing).permissions(), fs::perms(0640));
    EXPECT_EQ(snapshot(small.path()).size(), 2u); // no copy left beside them
    EXPECT_TRUE(isEmptyFolder(temp.path()));
}

// The archive's own disk has room, the temporary folder has not: the message says so, and where.
TEST_F(MoveAcrossFileSystemsTest, AFullTemporaryFolderIsNamed) {
    // 2 MiB of random bytes do not fit into the 1 MiB file system, even compressed.
    writeFile(src / "big", randomBytes(2 << 20));
    const fs::path destination = dir / "x.zip";
    // The roles are swapped here: the small file system is the temporary folder and the
    // destination lies on the roomy one. The failure thus happens while writing, before anything
    // is moved.
    EXPECT_EQ(errorOf([&] {
                  ArchiveEngine::create({src / "big"}, destination, zipSpec, false, {}, {}, small.path());
              }).message(),
              "There isn’t enough space in the temporary folder to create “x.zip”. (" + small.path().string() +
                  ")");
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_TRUE(isEmptyFolder(small.path()));
}

TEST_F(MoveAcrossFileSystemsTest, AFailedCopyLeavesTheOldDestinationWhole) {
    const fs::path existing = small.path() / "existing.tar";
    const std::string old = randomBytes(300 << 10, 7);
    writeFile(existing, old);
    // 1200 KiB exceed the whole 1024 KiB, so writing over the old archive in place would fail as
    // well, and would destroy it on the way.
    writeFile(src / "big", randomBytes(1200 << 10)); // cannot fit beside the old archive
    // The tar is finished in the roomy temporary folder first, so what fails is the move into
    // place.
    EXPECT_THROW(ArchiveEngine::create({src / "big"}, existing,
                                       {OutFormat::tar, 0, {}, ZipEncryption::aes256}, false, {}, {},
                                       temp.path()),
                 fs::filesystem_error);
    EXPECT_TRUE(readFile(existing) == old);
    // The partial copy has been removed and the old archive is the one file left.
    EXPECT_EQ(snapshot(small.path()).size(), 1u);
    EXPECT_TRUE(isEmptyFolder(temp.path()));
}

} // namespace
