#include "ArchiveError.h"
#include "EditRules.h"
#include "EngineSetup.h"
#include "EngineTestSupport.h"
#include "FormatProbe.h"
#include "Listing.h"
#include "PathRules.h"
#include "Rewrite.h"
#include "TestSupport.h"
#include "ZipCentralDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <tuple>

using namespace testsupport;
using ArchiveEngine::RewriteEdits;

namespace {

// The entries of an archive as "path" ("path/" for folders, "path -> target" for links), in order.
std::vector<std::string> names(const fs::path& archive, const std::string& password = {}) {
    std::vector<std::string> out;
    for (const Entry& e : readArchive(archive, password))
        out.push_back(e.type == Entry::Type::symlink ? e.path + " -> " + e.linkTarget : e.path);
    return out;
}

std::string contentsOf(const fs::path& archive, const std::string& path, const std::string& password = {}) {
    for (const Entry& e : readArchive(archive, password))
        if (e.path == path)
            return e.contents;
    return "(missing)";
}

size_t openFileCount() {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

WriterSpec specOf(OutFormat format, std::optional<std::string> password = std::nullopt) {
    return {format, 5, std::move(password), ZipEncryption::aes256};
}

class RewriteTest : public ::testing::Test {
protected:
    // Fixtures with non-ASCII names are written by libarchive, which needs the UTF-8 locale the
    // engine sets for itself; without it, it cannot convert (and the pax writer even crashes).
    RewriteTest() { ArchiveEngine::localeOnce(); }

    // A zip with a "./" entry, a folder listed twice, nested folders, a look-alike folder and a link.
    void makeArchive(const fs::path& path, const ArchiveSpec& spec = {}) {
        writeArchive(path,
                     {Entry::dir("./"), Entry::dir("docs/"), Entry::file("docs/a.txt", "doc a"),
                      Entry::dir("docs/sub/"), Entry::file("docs/sub/b.txt", "doc b"), Entry::dir("docs/"),
                      Entry::file("docs2/file", "two"), Entry::file("a.txt", "root a"),
                      Entry::symlink("link", "a.txt")},
                     spec);
    }
    WriteResult edit(const RewriteEdits& edits, const ProgressHandler& progress = {},
                     std::stop_token stop = {}) {
        return ArchiveEngine::rewrite(archive, archive, specOf(OutFormat::zip), std::nullopt, edits, progress,
                                      stop, temp.path());
    }
    bool tempIsEmpty() const { return fs::is_empty(temp.path()); }

    TempDir dir;
    TempDir temp;
    fs::path archive = dir / "a.zip";
};

TEST(EditRulesTest, DeletesAndRenames) {
    const std::vector<std::string> deletes = {"docs", "x/y"};
    const std::pair<const char*, bool> deleted[] = {{"docs", true}, {"docs/a", true}, {"docs2/file", false},
                                                    {"doc", false}, {"x/y/z", true},  {"x/yz", false},
                                                    {"x", false},   {"a/docs", false}};
    for (const auto& [path, expected] : deleted)
        EXPECT_EQ(ArchiveEngine::isAtOrBelowAny(path, deletes), expected) << path;

    const auto renames = ArchiveEngine::normalizedRenames({{"./docs/", "/papers//new/"}, {"a.txt", "b.txt"}});
    EXPECT_EQ(renames, (ArchiveEngine::RenameTable{{"docs", "papers/new"}, {"a.txt", "b.txt"}}));
    const std::pair<const char*, const char*> renamed[] = {
        {"docs", "papers/new"},         {"docs/a.txt", "papers/new/a.txt"},
        {"docs2/a.txt", "docs2/a.txt"}, {"a.txt", "b.txt"},
        {"x/a.txt", "x/a.txt"},         {"a.txt2", "a.txt2"}};
    for (const auto& [path, expected] : renamed)
        EXPECT_EQ(ArchiveEngine::applyRename(path, renames), expected) << path;
}

TEST_F(RewriteTest, EditsTable) {
    writeFile(dir / "add" / "new.txt", "new");
    writeFile(dir / "add" / "a.txt", "replacement");
    writeFile(dir / "add" / ".DS_Store", "junk");
    fs::create_directories(dir / "add" / "docs");
    const struct {
        const char* name;
        RewriteEdits edits;
        std::vector<std::string> expected;
    } cases[] = {
        {"nothing: the folder listed twice and ./ are written once or not at all",
         {},
         {"docs/", "docs/a.txt", "docs/sub/", "docs/sub/b.txt", "docs2/file", "a.txt", "link -> a.txt"}},
        {"delete a folder with everything below it",
         {.deletes = {"/docs/", ""}},
         {"docs2/file", "a.txt", "link -> a.txt"}},
        {"rename a folder",
         {.renames = {{"docs", "papers"}}},
         {"papers/", "papers/a.txt", "papers/sub/", "papers/sub/b.txt", "docs2/file", "a.txt",
          "link -> a.txt"}},
        {"rename a file touches no other entry",
         {.renames = {{"a.txt", "b.txt"}}},
         {"docs/", "docs/a.txt", "docs/sub/", "docs/sub/b.txt", "docs2/file", "b.txt", "link -> a.txt"}},
        {"new folders: an existing one is not written again",
         {.newFolders = {"docs/", "x", "", "x"}},
         {"docs/", "docs/a.txt", "docs/sub/", "docs/sub/b.txt", "docs2/file", "a.txt", "link -> a.txt",
          "x/"}},
        {"added items under a prefix get their folders; junk stays out",
         {.adds = {dir / "add" / "new.txt", dir / "add" / ".DS_Store"}, .addPrefix = "x/y/"},
         {"docs/", "docs/a.txt", "docs/sub/", "docs/sub/b.txt", "docs2/file", "a.txt", "link -> a.txt", "x/",
          "x/y/", "x/y/new.txt"}},
        {"an added file replaces the entry of its path, an added folder already there is written once",
         {.adds = {dir / "add" / "a.txt", dir / "add" / "docs"}},
         {"docs/", "docs/a.txt", "docs/sub/", "docs/sub/b.txt", "docs2/file", "link -> a.txt", "a.txt"}},
    };
    for (const auto& c : cases) {
        makeArchive(archive);
        const auto result = edit(c.edits);
        EXPECT_EQ(names(archive), c.expected) << c.name;
        EXPECT_EQ(result.outputBytes, static_cast<int64_t>(fs::file_size(archive)));
        EXPECT_TRUE(tempIsEmpty());
    }
    EXPECT_EQ(contentsOf(archive, "a.txt"), "replacement");
    EXPECT_EQ(contentsOf(archive, "docs/a.txt"), "doc a");
}

TEST_F(RewriteTest, ResultCountsCopiedAndAddedFiles) {
    makeArchive(archive);
    writeFile(dir / "new.txt", "12345");
    const auto sourceSize = static_cast<int64_t>(fs::file_size(archive));
    const auto result = edit({.deletes = {"docs2"}, .adds = {dir / "new.txt"}});
    EXPECT_EQ(result.url, archive);
    EXPECT_EQ(result.files, 4); // docs/a.txt, docs/sub/b.txt, a.txt, new.txt
    EXPECT_EQ(result.inputBytes, sourceSize + 5);
}

struct ConvertCase {
    OutFormat format;
    ArchiveSpec source;
};

class ConvertTest : public RewriteTest, public ::testing::WithParamInterface<ConvertCase> {};

// Converting keeps every entry; real peers read the result.
TEST_P(ConvertTest, PeersReadTheConvertedArchive) {
    if (!hasTool("bsdtar") || !hasTool("7zz"))
        GTEST_SKIP() << "peer tools missing";
    const auto& [format, sourceSpec] = GetParam();
    const fs::path source = dir / "source";
    const std::string big = randomBytes((1 << 20) + 300000); // more than one buffer
    writeArchive(source,
                 {Entry::dir("docs/"), Entry::file("docs/ä b.txt", "umlaut"), Entry::file("big.bin", big),
                  Entry::symlink("link", "big.bin"), Entry::dir("empty/")},
                 sourceSpec);
    const fs::path out = dir / ("out." + std::string(fileExtension(format)));
    const auto result =
        ArchiveEngine::rewrite(source, out, specOf(format), std::nullopt, {}, {}, {}, temp.path());
    EXPECT_EQ(result.files, 2);
    TempDir unpacked;
    ASSERT_EQ(run("bsdtar -xf " + shellQuoted(out) + " -C " + shellQuoted(unpacked.path())).exitCode, 0);
    EXPECT_EQ(readFile(unpacked / "docs" / "ä b.txt"), "umlaut");
    EXPECT_TRUE(readFile(unpacked / "big.bin") == big);
    EXPECT_EQ(fs::read_symlink(unpacked / "link"), "big.bin");
    EXPECT_TRUE(fs::is_directory(unpacked / "empty"));
    if (format == OutFormat::zip || format == OutFormat::sevenZip) {
        EXPECT_EQ(run("7zz t " + shellQuoted(out)).exitCode, 0);
    }
    EXPECT_TRUE(tempIsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Formats, ConvertTest,
                         ::testing::Values(ConvertCase{OutFormat::zip, {"pax", "gzip", "", ""}},
                                           ConvertCase{OutFormat::sevenZip, {"zip", "", "", ""}},
                                           ConvertCase{OutFormat::tar, {"7zip", "", "", ""}},
                                           ConvertCase{OutFormat::tarGz, {"zip", "", "", ""}},
                                           ConvertCase{OutFormat::tarBz2, {"zip", "", "", ""}},
                                           ConvertCase{OutFormat::tarXz, {"7zip", "", "", ""}}),
                         [](const auto& info) { return std::string(rawValue(info.param.format)); });

TEST_F(RewriteTest, SingleFileFormats) {
    const std::string contents = randomBytes(200000) + std::string(100000, 'z');
    const fs::path one = dir / "one.zip";
    writeArchive(one, {Entry::dir("folder/"), Entry::file("folder/notes.txt", contents)});
    const std::pair<OutFormat, std::string> formats[] = {
        {OutFormat::gz, "gzip -dc"}, {OutFormat::bz2, "bzip2 -dc"}, {OutFormat::xz, "xz -dc"}};
    for (const auto& [format, decompress] : formats) {
        const fs::path out = dir / ("notes.txt." + std::string(fileExtension(format)));
        EXPECT_EQ(
            ArchiveEngine::rewrite(one, out, specOf(format), std::nullopt, {}, {}, {}, temp.path()).files, 1);
        EXPECT_TRUE(run(decompress + " " + shellQuoted(out)).output == contents) << decompress;

        // Back from a raw stream: one entry named after the file, 0644.
        const fs::path back = dir / "back.zip";
        ArchiveEngine::rewrite(out, back, specOf(OutFormat::zip), std::nullopt, {}, {}, {}, temp.path());
        const auto entries = readArchive(back);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].path, "notes.txt");
        EXPECT_EQ(entries[0].mode, 0644);
        EXPECT_TRUE(entries[0].contents == contents);

        writeFile(dir / "extra.txt", "x");
        try {
            ArchiveEngine::rewrite(out, out, specOf(format), std::nullopt, {.adds = {dir / "extra.txt"}}, {},
                                   {}, temp.path());
            FAIL() << "added to " << label(format);
        } catch (const ArchiveError& error) {
            EXPECT_EQ(error.message(), std::string(label(format)) + " can hold only one file.");
        }
    }
    makeArchive(archive);
    try {
        ArchiveEngine::rewrite(archive, dir / "many.gz", specOf(OutFormat::gz), std::nullopt, {}, {}, {},
                               temp.path());
        FAIL() << "several files went into a GZ";
    } catch (const ArchiveError& error) {
        EXPECT_TRUE(error.message().starts_with("data: ")) << error.message();
    }
    EXPECT_FALSE(fs::exists(dir / "many.gz"));
    EXPECT_TRUE(tempIsEmpty());
}

// Hard link entries hold no data of their own: a tar output keeps them linked to their target's new
// path; when the target is gone or the format keeps no links, they carry the target's data.
TEST_F(RewriteTest, HardLinksKeepTheirData) {
    if (!hasTool("bsdtar"))
        GTEST_SKIP() << "bsdtar missing";
    const std::string data = randomBytes(200000);
    const fs::path source = dir / "links.tar";
    writeFile(dir / "add" / "a.txt", "replacement");
    const struct {
        const char* name;
        OutFormat format;
        RewriteEdits edits;
        std::vector<std::string> expected; // "path", "path => target" for hard links
        std::vector<std::string> withData; // extracted files holding `data`
    } cases[] = {
        {"an unrelated delete keeps the links (a link to a link names the data's entry)",
         OutFormat::tar,
         {.deletes = {"other.txt"}},
         {"a.txt", "b.txt => a.txt", "chain.txt => a.txt"},
         {"a.txt", "b.txt", "chain.txt"}},
        {"renaming the target renames the links' target",
         OutFormat::tarGz,
         {.renames = {{"a.txt", "c.txt"}}},
         {"c.txt", "b.txt => c.txt", "other.txt", "chain.txt => c.txt"},
         {"c.txt", "b.txt", "chain.txt"}},
        {"a deleted target leaves its data to the links",
         OutFormat::tar,
         {.deletes = {"a.txt"}},
         {"other.txt", "b.txt", "chain.txt"},
         {"b.txt", "chain.txt"}},
        {"a target replaced by an added file leaves its old data to the links",
         OutFormat::tar,
         {.adds = {dir / "add" / "a.txt"}},
         {"other.txt", "b.txt", "chain.txt", "a.txt"},
         {"b.txt", "chain.txt"}},
        {"zip keeps no links",
         OutFormat::zip,
         {},
         {"a.txt", "other.txt", "b.txt", "chain.txt"},
         {"a.txt", "b.txt", "chain.txt"}},
        {"7z keeps no links",
         OutFormat::sevenZip,
         {},
         {"a.txt", "other.txt", "b.txt", "chain.txt"},
         {"a.txt", "b.txt", "chain.txt"}},
    };
    for (const auto& c : cases) {
        writeArchive(source,
                     {Entry::file("a.txt", data), Entry::hardlink("b.txt", "a.txt"),
                      Entry::file("other.txt", "o"), Entry::hardlink("chain.txt", "b.txt")},
                     {"pax", "", "", ""});
        const fs::path out = dir / ("out." + std::string(fileExtension(c.format)));
        const auto result =
            ArchiveEngine::rewrite(source, out, specOf(c.format), std::nullopt, c.edits, {}, {}, temp.path());
        EXPECT_EQ(result.files, static_cast<int>(c.expected.size())) << c.name;
        std::vector<std::string> entries;
        for (const Entry& e : readArchive(out))
            entries.push_back(e.type == Entry::Type::hardlink ? e.path + " => " + e.linkTarget : e.path);
        EXPECT_EQ(entries, c.expected) << c.name;

        TempDir unpacked;
        ASSERT_EQ(run("bsdtar -xf " + shellQuoted(out) + " -C " + shellQuoted(unpacked.path())).exitCode, 0)
            << c.name;
        for (const std::string& path : c.withData)
            EXPECT_TRUE(readFile(unpacked / path) == data) << c.name << ": " << path;
        for (const std::string& entry : c.expected) {
            if (const size_t arrow = entry.find(" => "); arrow != std::string::npos) {
                EXPECT_TRUE(
                    fs::equivalent(unpacked / entry.substr(0, arrow), unpacked / entry.substr(arrow + 4)))
                    << c.name << ": " << entry;
            }
        }
        EXPECT_TRUE(tempIsEmpty()) << c.name;
    }
    // A failure while links are being filled (a GZ takes one file) leaves no spool file behind.
    EXPECT_THROW(ArchiveEngine::rewrite(source, dir / "out.gz", specOf(OutFormat::gz), std::nullopt,
                                        {.deletes = {"a.txt"}}, {}, {}, temp.path()),
                 ArchiveError);
    EXPECT_TRUE(tempIsEmpty());
}

// A link to an entry the archive never held stays a link in a tar and has nothing to carry elsewhere.
TEST_F(RewriteTest, HardLinkToAMissingEntry) {
    const fs::path source = dir / "dangling.tar";
    writeArchive(source, {Entry::hardlink("x.txt", "missing.txt"), Entry::file("y.txt", "y")},
                 {"pax", "", "", ""});
    ArchiveEngine::rewrite(source, dir / "out.tar", specOf(OutFormat::tar), std::nullopt, {}, {}, {},
                           temp.path());
    const auto tar = readArchive(dir / "out.tar");
    ASSERT_EQ(tar.size(), 2u);
    EXPECT_EQ(tar[0].type, Entry::Type::hardlink);
    EXPECT_EQ(tar[0].linkTarget, "missing.txt");

    ArchiveEngine::rewrite(source, dir / "out.zip", specOf(OutFormat::zip), std::nullopt, {}, {}, {},
                           temp.path());
    EXPECT_EQ(names(dir / "out.zip"), (std::vector<std::string>{"y.txt", "x.txt"}));
    EXPECT_EQ(contentsOf(dir / "out.zip", "x.txt"), "");
    EXPECT_TRUE(tempIsEmpty());
}

TEST_F(RewriteTest, EncryptedArchivesAreEditedWithTheirPassword) {
    makeArchive(archive, {"zip", "", "zip:encryption=aes256", "pw"});
    const auto before = readFile(archive);
    EXPECT_THROW(ArchiveEngine::rewrite(archive, archive, specOf(OutFormat::zip, "pw"), "wrong",
                                        {.deletes = {"docs2"}}, {}, {}, temp.path()),
                 ArchiveError);
    EXPECT_TRUE(readFile(archive) == before);

    ArchiveEngine::rewrite(archive, archive, specOf(OutFormat::zip, "pw"), "pw", {.deletes = {"docs2"}}, {},
                           {}, temp.path());
    EXPECT_EQ(contentsOf(archive, "docs/sub/b.txt", "pw"), "doc b");
    if (hasTool("7zz")) {
        EXPECT_EQ(run("7zz t -ppw " + shellQuoted(archive)).exitCode, 0);
        EXPECT_NE(run("7zz t -pnot " + shellQuoted(archive)).exitCode, 0);
    }
    EXPECT_TRUE(tempIsEmpty());
}

// An edit keeps the archive's encryption: a ZipCrypto archive stays one that Info-ZIP's unzip reads,
// and a plain archive read with a password stays plain.
TEST_F(RewriteTest, EditsKeepTheArchivesEncryption) {
    makeArchive(archive, {"zip", "", "zip:encryption=zipcrypt", "pw"});
    const auto edited = [&](const std::optional<std::string>& password) {
        const std::optional<WriterSpec> spec = ArchiveEngine::rewriteSpec(archive, password);
        ASSERT_TRUE(spec);
        ArchiveEngine::rewrite(archive, archive, *spec, password, {.deletes = {"docs2"}}, {}, {},
                               temp.path());
    };
    edited("pw");
    EXPECT_EQ(contentsOf(archive, "docs/sub/b.txt", "pw"), "doc b");
    if (hasTool("unzip")) {
        const CommandResult tested = run("unzip -t -P pw " + shellQuoted(archive) + " 2>&1");
        EXPECT_EQ(tested.exitCode, 0) << tested.output;
    }

    makeArchive(archive);
    edited("pw");
    EXPECT_FALSE(ArchiveEngine::list(archive).hasEncrypted);
    EXPECT_TRUE(tempIsEmpty());
}

namespace {

// A ZIP entry as Python's zipfile sees it: its name and compression method (0 stored, 8 deflated).
struct ZipMember {
    std::string name;
    int method;
    bool operator==(const ZipMember&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ZipMember& member) {
    return out << member.name << ":" << member.method;
}

// Writes `members` in order with Python's zipfile, each with some text to compress.
void makeZipWithPython(const fs::path& zip, const std::vector<ZipMember>& members) {
    std::string arguments;
    for (const ZipMember& member : members)
        arguments += " " + shellQuoted(member.name + ":" + std::to_string(member.method));
    const CommandResult made =
        run("python3 -c \"import sys, zipfile\n"
            "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
            "    for member in sys.argv[2:]:\n"
            "        name, method = member.rsplit(':', 1)\n"
            "        z.writestr(zipfile.ZipInfo(name), ('text of ' + name + '\\n') * 50, int(method))\" " +
            shellQuoted(zip) + arguments + " 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
}

// The entries of a ZIP in their order, as Python's zipfile reads them.
std::vector<ZipMember> pythonMembers(const fs::path& zip) {
    const CommandResult listed = run("python3 -c \"import sys, zipfile\n"
                                     "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                     "    print(i.filename, i.compress_type)\" " +
                                     shellQuoted(zip) + " 2>&1");
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    std::vector<ZipMember> members;
    std::istringstream lines(listed.output);
    for (std::string name; lines >> name;) {
        int method = -1;
        lines >> method;
        members.push_back({name, method});
    }
    return members;
}

// The entries of a ZIP or a tar of ours, in order, as a peer lists them: "<type> <name>", where the type
// is "-" for a regular file, "d" for a folder and "?" for anything else (Python's zipfile reads a ZIP,
// bsdtar a tar).
std::vector<std::string> peerEntries(const fs::path& archive) {
    const std::string zipScript = R"(
import stat, sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    mode = i.external_attr >> 16
    print('-' if stat.S_ISREG(mode) else 'd' if stat.S_ISDIR(mode) else '?', i.filename)
)";
    const bool zip = archive.extension() == ".zip";
    const CommandResult listed =
        run((zip ? "python3 -c " + shellQuoted(zipScript) : std::string("bsdtar -tvf")) + " " +
            shellQuoted(archive));
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    std::vector<std::string> entries;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) {
        const char type = line.front() == '-' || line.front() == 'd' ? line.front() : '?';
        entries.push_back(std::string(1, type) + " " + line.substr(line.rfind(' ') + 1));
    }
    return entries;
}

// One entry's data from a ZIP (by unzip) or a tar (by bsdtar).
std::string peerContents(const fs::path& archive, const std::string& entry) {
    const std::string tool = archive.extension() == ".zip" ? "unzip -p " : "bsdtar -xOf ";
    return run(tool + shellQuoted(archive) + " " + shellQuoted(entry)).output;
}

// Breaks the deflated data of a ZIP's `entry`: its first block announces the reserved block type, which
// inflate refuses (zlib's data error, -3).
void breakDeflateStream(const fs::path& zip, const std::string& entry) {
    const std::string script = R"(
import struct, sys, zipfile
path, name = sys.argv[1], sys.argv[2]
offset = zipfile.ZipFile(path).getinfo(name).header_offset
data = bytearray(open(path, 'rb').read())
nameLength, extraLength = struct.unpack('<HH', data[offset + 26:offset + 30])
data[offset + 30 + nameLength + extraLength] = 0b111
open(path, 'wb').write(data)
)";
    const CommandResult broken =
        run("python3 -c " + shellQuoted(script) + " " + shellQuoted(zip) + " " + shellQuoted(entry));
    ASSERT_EQ(broken.exitCode, 0) << broken.output;
}

} // namespace

// An edit rewrites every entry, but each one it keeps keeps its compression and its place: a stored
// "mimetype" stays the first entry and stored, as EPUB and OpenDocument files need. Only added files
// take the archive's level. A conversion applies its own WriterSpec to every entry.
TEST_F(RewriteTest, EditsKeepHowEachEntryIsCompressedAndWhere) {
    if (!hasTool("python3") || !hasTool("unzip"))
        GTEST_SKIP() << "python3 or unzip missing";
    constexpr int stored = 0;
    constexpr int deflated = 8;
    const std::vector<std::pair<std::string, std::vector<ZipMember>>> fixtures = {
        {"EPUB-like",
         {{"mimetype", stored},
          {"META-INF/container.xml", deflated},
          {"OEBPS/content.opf", deflated},
          {"OEBPS/chapter.xhtml", deflated}}},
        {"all stored", {{"a.txt", stored}, {"b.txt", stored}, {"docs/c.txt", stored}}},
        {"mixed", {{"a.txt", deflated}, {"b.txt", stored}, {"c.txt", deflated}, {"d.txt", stored}}},
    };
    writeFile(dir / "add" / "added.txt", std::string(5000, 'a'));
    const struct {
        const char* name;
        std::function<RewriteEdits(const std::vector<ZipMember>&)> edits;
        std::function<std::vector<ZipMember>(std::vector<ZipMember>)> expected;
    } edits[] = {
        {"delete the last entry",
         [](const auto& members) { return RewriteEdits{.deletes = {members.back().name}}; },
         [](auto members) {
             members.pop_back();
             return members;
         }},
        {"rename the second entry",
         [](const auto& members) {
             return RewriteEdits{.renames = {{members[1].name, "renamed.txt"}}};
         },
         [](auto members) {
             members[1].name = "renamed.txt";
             return members;
         }},
        {"add a file", [&](const auto&) { return RewriteEdits{.adds = {dir / "add" / "added.txt"}}; },
         [](auto members) {
             members.push_back({"added.txt", deflated});
             return members;
         }},
    };
    for (const auto& [fixture, members] : fixtures) {
        for (const auto& edit : edits) {
            SCOPED_TRACE(fixture + ": " + edit.name);
            makeZipWithPython(archive, members);
            const std::optional<WriterSpec> spec = ArchiveEngine::rewriteSpec(archive);
            ASSERT_TRUE(spec);
            RewriteEdits rewriteEdits = edit.edits(members);
            rewriteEdits.keepCompression = true;
            ArchiveEngine::rewrite(archive, archive, *spec, std::nullopt, rewriteEdits, {}, {}, temp.path());
            EXPECT_EQ(pythonMembers(archive), edit.expected(members));
            const CommandResult tested = run("unzip -t " + shellQuoted(archive) + " 2>&1");
            EXPECT_EQ(tested.exitCode, 0) << tested.output;
        }
    }

    makeZipWithPython(archive, fixtures[1].second);
    ArchiveEngine::rewrite(archive, dir / "converted.zip", specOf(OutFormat::zip), std::nullopt, {}, {}, {},
                           temp.path());
    EXPECT_EQ(pythonMembers(dir / "converted.zip"),
              (std::vector<ZipMember>{{"a.txt", deflated}, {"b.txt", deflated}, {"docs/c.txt", deflated}}));
    EXPECT_TRUE(tempIsEmpty());
}

// Entries encrypted with AES name their own compression beneath the encryption: a stored one stays
// stored and encrypted after an edit.
TEST_F(RewriteTest, EditsKeepTheCompressionOfEncryptedEntries) {
    writeArchive(archive, {Entry::file("a.txt", std::string(4000, 'a')), Entry::file("b.txt", "b")},
                 {"zip", "", "zip:compression=store,zip:encryption=aes256", "pw"});
    EXPECT_EQ(zipMethodsInReadingOrder(archive), (std::vector<uint16_t>{0, 0}));
    const std::optional<WriterSpec> spec = ArchiveEngine::rewriteSpec(archive, "pw");
    ASSERT_TRUE(spec);
    ArchiveEngine::rewrite(archive, archive, *spec, "pw", {.deletes = {"b.txt"}, .keepCompression = true}, {},
                           {}, temp.path());
    EXPECT_EQ(zipMethodsInReadingOrder(archive), std::vector<uint16_t>{0});
    EXPECT_EQ(zipEncryption(archive), ZipEncryption::aes256);
    EXPECT_EQ(contentsOf(archive, "a.txt", "pw"), std::string(4000, 'a'));
}

namespace {

// Every entry of an archive as a peer reads it, keyed by the name's stored bytes in hex, with the set of
// its fields: Python's tarfile (type, mode, owner ids and names, times with their fractions, link target,
// device numbers, size, data) and zipfile (mode, type included, the extended time or else the DOS one, owner
// ids where present, method, encryption, CRC, size), or 7zz's technical listing.
std::map<std::string, std::set<std::string>> peerRecords(const fs::path& archive) {
    const std::string script = R"(
import hashlib, stat, struct, subprocess, sys, tarfile, time, zipfile

def tar_records(path):
    with tarfile.open(path) as archive:
        for m in archive:
            times = {k: m.pax_headers[k] for k in ('mtime', 'atime', 'ctime') if k in m.pax_headers}
            data = archive.extractfile(m).read() if m.isreg() else b''
            yield m.name.encode('utf-8', 'surrogateescape'), [
                'type=%r' % m.type, 'mode=%o' % m.mode, 'owner=%d:%d:%s:%s' % (m.uid, m.gid, m.uname, m.gname),
                'mtime=%s' % times.get('mtime', m.mtime), 'atime=%s' % times.get('atime'),
                'ctime=%s' % times.get('ctime'), 'link=%r' % m.linkname.encode('utf-8', 'surrogateescape'),
                'device=%d,%d' % (m.devmajor, m.devminor), 'size=%d' % m.size,
                'data=%s' % hashlib.sha256(data).hexdigest()]

def extra_fields(extra):
    fields, pos = {}, 0
    while pos + 4 <= len(extra):
        tag, size = struct.unpack('<HH', extra[pos:pos + 4])
        fields[tag] = extra[pos + 4:pos + 4 + size]
        pos += 4 + size
    return fields

def zip_records(path):
    for i in zipfile.ZipFile(path).infolist():
        extra = extra_fields(i.extra)
        stamp = extra.get(0x5455, b'')
        mtime = struct.unpack('<i', stamp[1:5])[0] if len(stamp) >= 5 and stamp[0] & 1 else None
        owner, ids, pos = extra.get(0x7875, b''), [], 1
        while pos < len(owner):
            ids.append(int.from_bytes(owner[pos + 1:pos + 1 + owner[pos]], 'little'))
            pos += 1 + owner[pos]
        mode = i.external_attr >> 16
        yield i.filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437'), [
            'mode=%o' % (mode if stat.S_IFMT(mode) else mode | stat.S_IFREG),
            'mtime=%d' % (time.mktime(i.date_time + (0, 0, -1)) if mtime is None else mtime)] + (
            ['owner=%s' % ':'.join(map(str, ids))] if ids else []) + [
            'method=%d' % i.compress_type, 'encrypted=%d' % (i.flag_bits & 1), 'crc=%08x' % i.CRC,
            'size=%d' % i.file_size]

def seven_zip_records(path):
    listing = subprocess.run(['7zz', 'l', '-slt', path], capture_output=True, check=True).stdout
    kept = (b'Folder', b'Size', b'Modified', b'Created', b'Accessed', b'Attributes', b'CRC', b'Encrypted')
    for block in listing.split(b'----------\n', 1)[1].split(b'\n\n'):
        fields = dict(line.split(b' = ', 1) for line in block.splitlines() if b' = ' in line)
        if b'Path' in fields:
            yield fields[b'Path'], ['%s=%s' % (k.decode(), fields[k].decode().replace(' ', '_')) for k in kept
                                    if k in fields]

path = sys.argv[1]
records = zip_records if path.endswith('.zip') else seven_zip_records if path.endswith('.7z') else tar_records
for name, fields in records(path):
    sys.stdout.buffer.write(name.hex().encode() + b' ' + ' '.join(fields).encode() + b'\n')
)";
    const CommandResult listed =
        run("python3 -c " + shellQuoted(script) + " " + shellQuoted(archive) + " 2>&1");
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    std::map<std::string, std::set<std::string>> records;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        for (std::string field; words >> field;)
            records[name].insert(field);
    }
    return records;
}

std::string hexOf(std::string_view bytes) {
    std::string hex;
    for (const unsigned char byte : bytes) {
        constexpr char digits[] = "0123456789abcdef";
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// "café.txt" written decomposed, as a Mac names it, and composed.
const std::string decomposedName = "cafe\xcc\x81.txt";
const std::string composedName = "caf\xc3\xa9.txt";

// A folder holding what an archive's entries can be: a folder, a name with a backslash, one in NFD, a
// file owned by daemon:adm dated to the nanosecond, a setuid file, a symbolic link, a hard link, and with
// `special` a pipe and a character device (the device needs root: left out without it), and the file
// the edits delete or rename, "victim.txt".
void makeEveryKindOfEntry(const fs::path& folder, bool special) {
    writeFile(folder / "dir" / "inner.txt", "in dir");
    writeFile(folder / "back\\slash.txt", "backslash");
    writeFile(folder / decomposedName, "decomposed");
    writeFile(folder / "owned.txt", "owned");
    writeFile(folder / "setuid.sh", "#!/bin/sh\n");
    writeFile(folder / "data.txt", std::string(3000, 'd'));
    writeFile(folder / "victim.txt", "victim");
    const std::string in = "cd " + shellQuoted(folder) + " && ";
    ASSERT_EQ(run(in + "touch -d '2021-03-04 05:06:07.123456789' owned.txt && chmod 4755 setuid.sh && "
                       "ln -s owned.txt link && ln data.txt hard.txt")
                  .exitCode,
              0);
    run(in + "chown daemon:adm owned.txt 2>/dev/null"); // root only
    if (special) {
        ASSERT_EQ(run(in + "mkfifo fifo").exitCode, 0);
        run(in + "mknod mydev c 1 3 2>/dev/null"); // root only
    }
}

struct FidelityCase {
    const char* name;
    std::function<void(const fs::path& folder, const fs::path& archive)> make;
    // Names that come back composed: 7Z stores names in UTF-16, which libarchive reads composed.
    std::vector<std::string> readComposed{};
};

void PrintTo(const FidelityCase& fixture, std::ostream* out) {
    *out << fixture.name;
}

class EditFidelityTest : public RewriteTest, public ::testing::WithParamInterface<FidelityCase> {};

// An edit writes every entry it does not change as it was read; only the renamed path, the added file and
// the new folder are new, and a renamed entry keeps its other fields.
TEST_P(EditFidelityTest, EveryEntryTheEditDoesNotTouchStaysAsItWas) {
    if (!hasTool("python3") || !hasTool("bsdtar") || !hasTool("zip") || !hasTool("7zz"))
        GTEST_SKIP() << "python3, bsdtar, zip or 7zz missing";
    const FidelityCase& fixture = GetParam();
    const fs::path source = dir / "src";
    const fs::path path = dir / fixture.name;
    fixture.make(source, path);
    writeFile(dir / "add" / "added.txt", "added");
    const std::string victim =
        path.extension() == ".zip" || path.extension() == ".7z" ? "victim.txt" : "./victim.txt";
    const struct {
        const char* name;
        RewriteEdits edits;
        std::vector<std::string> touched;
        std::string renamed;
    } edits[] = {
        {"delete", {.deletes = {"victim.txt"}}, {victim}, {}},
        {"rename", {.renames = {{"victim.txt", "renamed.txt"}}}, {victim}, "renamed.txt"},
        {"add", {.adds = {dir / "add" / "added.txt"}}, {}, {}},
        {"new folder", {.newFolders = {"new folder"}}, {}, {}},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(std::string(fixture.name) + ": " + edit.name);
        fs::remove(path);
        fixture.make({}, path);
        const std::map<std::string, std::set<std::string>> before = peerRecords(path);
        ASSERT_TRUE(before.contains(hexOf(victim)));
        const std::optional<WriterSpec> spec = ArchiveEngine::rewriteSpec(path);
        ASSERT_TRUE(spec);
        RewriteEdits rewriteEdits = edit.edits;
        rewriteEdits.keepCompression = true;
        ArchiveEngine::rewrite(path, path, *spec, std::nullopt, rewriteEdits, {}, {}, temp.path());

        // Every field a peer read before is read again (a ZIP entry may gain the extended time and owner
        // fields, which libarchive writes for every entry).
        const std::map<std::string, std::set<std::string>> after = peerRecords(path);
        const auto keeps = [](const std::set<std::string>& now, const std::set<std::string>& was) {
            return std::includes(now.begin(), now.end(), was.begin(), was.end());
        };
        for (const auto& [name, fields] : before) {
            if (std::any_of(edit.touched.begin(), edit.touched.end(),
                            [&](const std::string& touched) { return hexOf(touched) == name; }))
                continue;
            const bool composed = std::any_of(fixture.readComposed.begin(), fixture.readComposed.end(),
                                              [&](const std::string& read) { return hexOf(read) == name; });
            const auto found = after.find(composed ? hexOf(composedName) : name);
            ASSERT_NE(found, after.end()) << "lost: " << name;
            EXPECT_TRUE(keeps(found->second, fields))
                << name << ": " << ::testing::PrintToString(found->second) << " lacks some of "
                << ::testing::PrintToString(fields);
        }
        if (!edit.renamed.empty()) {
            ASSERT_TRUE(after.contains(hexOf(edit.renamed)));
            EXPECT_TRUE(keeps(after.at(hexOf(edit.renamed)), before.at(hexOf(victim))));
        }
    }
    EXPECT_TRUE(tempIsEmpty());
}

// A conversion writes a new archive of the same entries: each keeps what the new format holds (mode with
// the setuid bit, a link's mode, owner, time), under its normalised path with its characters as stored;
// what the format cannot hold (a pipe, a device in a ZIP) stays out.
TEST_F(RewriteTest, ConversionsKeepWhatTheNewFormatHolds) {
    if (!hasTool("python3") || !hasTool("bsdtar"))
        GTEST_SKIP() << "python3 or bsdtar missing";
    const fs::path source = dir / "src";
    makeEveryKindOfEntry(source, true);
    const bool owned = run("stat -c %U " + shellQuoted(source / "owned.txt")).output == "daemon\n";
    ASSERT_EQ(
        run("bsdtar --format pax -cf " + shellQuoted(dir / "t.tar") + " -C " + shellQuoted(source) + " .")
            .exitCode,
        0);
    const fs::path out = dir / "t.zip";
    ArchiveEngine::rewrite(dir / "t.tar", out, specOf(OutFormat::zip), std::nullopt, {}, {}, {}, temp.path());

    const std::map<std::string, std::set<std::string>> records = peerRecords(out);
    const auto fieldsOf = [&](const std::string& name) {
        const auto found = records.find(hexOf(name));
        return found == records.end() ? std::set<std::string>{"(missing)"} : found->second;
    };
    EXPECT_TRUE(fieldsOf("setuid.sh").contains("mode=104755"));
    EXPECT_TRUE(fieldsOf("link").contains("mode=120777"));
    EXPECT_TRUE(fieldsOf("owned.txt").contains("mtime=1614834367"));
    if (owned) {
        EXPECT_TRUE(fieldsOf("owned.txt").contains("owner=1:4"));
    }
    EXPECT_TRUE(fieldsOf("back/slash.txt").contains("size=9"));
    EXPECT_TRUE(fieldsOf(decomposedName).contains("size=10"));
    EXPECT_FALSE(records.contains(hexOf("fifo")));
    EXPECT_FALSE(records.contains(hexOf("./")));

    // Into another tar, a hard link names its target as that is written.
    const fs::path tarGz = dir / "t.tar.gz";
    ArchiveEngine::rewrite(dir / "t.tar", tarGz, specOf(OutFormat::tarGz), std::nullopt, {}, {}, {},
                           temp.path());
    const std::map<std::string, std::set<std::string>> tarRecords = peerRecords(tarGz);
    ASSERT_TRUE(tarRecords.contains(hexOf("hard.txt")));
    EXPECT_TRUE(tarRecords.at(hexOf("hard.txt")).contains("link=b'data.txt'"));
    EXPECT_TRUE(tarRecords.at(hexOf("setuid.sh")).contains("mode=4755"));
    EXPECT_TRUE(tarRecords.contains(hexOf("fifo")));
    EXPECT_TRUE(tempIsEmpty());
}

// Makes the folder once, then the archive from it.
std::function<void(const fs::path&, const fs::path&)>
archivedBy(bool special, std::function<std::string(const fs::path&)> command) {
    auto folder = std::make_shared<fs::path>();
    return [=](const fs::path& source, const fs::path& archive) {
        if (!source.empty()) {
            *folder = source;
            makeEveryKindOfEntry(source, special);
        }
        const CommandResult made = run("cd " + shellQuoted(*folder) + " && " + command(archive) + " 2>&1");
        ASSERT_EQ(made.exitCode, 0) << made.output;
    };
}

INSTANTIATE_TEST_SUITE_P(
    Formats, EditFidelityTest,
    ::testing::Values(
        FidelityCase{"t.tar", archivedBy(true,
                                         [](const fs::path& out) {
                                             return "bsdtar --format pax -cf " + shellQuoted(out) + " .";
                                         })},
        FidelityCase{"t.tar.gz", archivedBy(true,
                                            [](const fs::path& out) {
                                                return "bsdtar --format pax -czf " + shellQuoted(out) + " .";
                                            })},
        // zip stores names as bytes, without the UTF-8 flag; Python writes first a decomposed name flagged
        // UTF-8, which zip keeps as it adds the folder.
        FidelityCase{"t.zip", archivedBy(false,
                                         [](const fs::path& out) {
                                             return "python3 -c \"import sys, zipfile\n"
                                                    "zipfile.ZipFile(sys.argv[1], 'w').writestr("
                                                    "'flagged-' + sys.argv[2], 'flagged')\" " +
                                                    shellQuoted(out) + " " + shellQuoted(decomposedName) +
                                                    " && zip -y -r -q " + shellQuoted(out) + " .";
                                         })},
        FidelityCase{
            "t.7z",
            archivedBy(false,
                       [](const fs::path& out) { return "7zz a -snl -bd -bso0 " + shellQuoted(out) + " ."; }),
            {decomposedName}}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

} // namespace

// A rename whose new path is empty, absolute, has "." or ".." components or falls on an entry that
// stays is refused before anything is written; renaming an entry onto itself changes nothing.
TEST_F(RewriteTest, RenamesThatWouldBreakTheArchiveAreRefused) {
    makeArchive(archive);
    const auto before = readFile(archive);
    const std::pair<std::string, std::string> refused[] = {
        {"a.txt", "docs2/file"}, {"a.txt", "docs"},      {"docs", "docs2"},     {"docs", ""},
        {"a.txt", "/x.txt"},     {"a.txt", "../up.txt"}, {"a.txt", "docs/./a"}, {"a.txt", "docs\\..\\..\\x"},
    };
    for (const auto& [from, to] : refused) {
        SCOPED_TRACE(from + " -> " + to);
        const ArchiveError error = errorOf([&] { edit({.renames = {{from, to}}}); });
        EXPECT_TRUE(error.message().starts_with("Cannot rename “" + from + "” to “" + to + "”: "))
            << error.message();
        EXPECT_TRUE(readFile(archive) == before);
    }
    EXPECT_TRUE(tempIsEmpty());

    edit({.renames = {{"a.txt", "./a.txt"}}});
    edit(
        {.deletes = {"docs2"}, .renames = {{"a.txt", "docs2"}}}); // the entry there goes, so the name is free
    EXPECT_EQ(contentsOf(archive, "docs2", ""), "root a");
}

// A failed or cancelled edit leaves the archive byte for byte as it was, and no temporary files.
TEST_F(RewriteTest, FailedOrCancelledEditsLeaveTheArchiveAsItWas) {
    writeArchive(archive, {Entry::file("first.bin", randomBytes(3 << 20)), Entry::file("second.txt", "2")});
    const std::string before = readFile(archive);
    writeFile(dir / "new.txt", "new");
    const auto expectUntouched = [&](const char* what) {
        EXPECT_TRUE(readFile(archive) == before) << what;
        EXPECT_TRUE(tempIsEmpty()) << what;
    };

    std::stop_source stop; // during the first entry's data
    EXPECT_THROW(edit(
                     {}, [&](const OpProgress&) { stop.request_stop(); }, stop.get_token()),
                 ArchiveError);
    expectUntouched("cancelled while streaming");

    EXPECT_THROW(edit({.adds = {dir / "missing"}}), ArchiveError);
    expectUntouched("added item missing");

    const auto vanish = [&](const OpProgress&) { fs::remove(dir / "new.txt"); };
    EXPECT_THROW(edit({.adds = {dir / "new.txt"}}, vanish), fs::filesystem_error);
    expectUntouched("added file vanished");

    const fs::path gz = dir / "data.gz"; // a raw stream is spooled: the spool goes too
    ASSERT_EQ(run("head -c 3000000 /dev/urandom | gzip -1 > " + shellQuoted(gz)).exitCode, 0);
    const std::string gzBefore = readFile(gz);
    std::stop_source spoolStop;
    EXPECT_THROW(ArchiveEngine::rewrite(
                     gz, dir / "data.zip", specOf(OutFormat::zip), std::nullopt, {},
                     [&](const OpProgress&) { spoolStop.request_stop(); }, spoolStop.get_token(),
                     temp.path()),
                 ArchiveError);
    EXPECT_TRUE(readFile(gz) == gzBefore);
    EXPECT_FALSE(fs::exists(dir / "data.zip"));
    EXPECT_TRUE(tempIsEmpty());
}

TEST_F(RewriteTest, RunningOutOfTemporarySpaceLeavesTheArchiveAsItWas) {
    SmallFileSystem small("1m");
    if (!small.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    writeArchive(archive, {Entry::file("big.bin", randomBytes(2 << 20)), Entry::file("b.txt", "b")},
                 {"zip", "", "zip:compression=store", ""});
    const std::string before = readFile(archive);
    const size_t filesOpen = openFileCount();
    // The archive's own disk has room: the message says where space ran out.
    const std::string where = ". (" + small.path().string() + ")";
    EXPECT_EQ(errorOf([&] {
                  ArchiveEngine::rewrite(archive, archive, specOf(OutFormat::zip), std::nullopt,
                                         {.deletes = {"b.txt"}}, {}, {}, small.path());
              }).message(),
              "There isn’t enough space in the temporary folder to edit “a.zip”" + where);
    EXPECT_TRUE(readFile(archive) == before);
    EXPECT_TRUE(fs::is_empty(small.path()));

    const fs::path gz = dir / "data.gz"; // the spool file fills the space
    ASSERT_EQ(run("head -c 2000000 /dev/urandom | gzip -1 > " + shellQuoted(gz)).exitCode, 0);
    EXPECT_EQ(errorOf([&] {
                  ArchiveEngine::rewrite(gz, dir / "data.zip", specOf(OutFormat::zip), std::nullopt, {}, {}, {},
                                         small.path());
              }).message(),
              "There isn’t enough space in the temporary folder to convert “data.gz”" + where);
    EXPECT_FALSE(fs::exists(dir / "data.zip"));
    EXPECT_TRUE(fs::is_empty(small.path()));
    EXPECT_EQ(openFileCount(), filesOpen); // the deleted outputs hold no space through a leaked descriptor
}

// Another program changes the archive while an edit runs (here: at the edit's first progress report,
// once reading has begun). The edit saves nothing; the archive stays as the other program left it.
TEST_F(RewriteTest, AnArchiveChangedByAnotherProgramDuringAnEditIsKept) {
    const fs::path race = dir / "race.zip";
    writeFile(dir / "new.txt", "from the other program");
    const std::pair<const char*, std::string> changes[] = {
        {"zip adds a file (a new file renamed over the archive)",
         "cd " + shellQuoted(dir.path()) + " && zip -q race.zip new.txt"},
        {"appended to in place", "cat " + shellQuoted(dir / "new.txt") + " >> " + shellQuoted(race)},
    };
    for (const auto& [name, command] : changes) {
        SCOPED_TRACE(name);
        if (command.find("zip -q") != std::string::npos && !hasTool("zip"))
            continue;
        writeArchive(race, {Entry::file("big.bin", randomBytes(1 << 20)), Entry::file("del.txt", "delete me")});
        std::optional<std::string> changed;
        const auto changeOnce = [&](const OpProgress&) {
            if (!changed && run(command).exitCode == 0)
                changed = readFile(race);
        };
        EXPECT_EQ(errorOf([&] {
                      ArchiveEngine::rewrite(race, race, specOf(OutFormat::zip), std::nullopt,
                                             {.deletes = {"del.txt"}}, changeOnce, {}, temp.path());
                  }).message(),
                  "“race.zip” was changed by another program while it was being edited. Nothing was saved.");
        ASSERT_TRUE(changed);
        EXPECT_TRUE(readFile(race) == *changed);
        EXPECT_TRUE(tempIsEmpty());
    }
    EXPECT_EQ(sortedNamesIn(dir.path()), (std::vector<std::string>{"new.txt", "race.zip"}));
}

// Another program patches the archive in place while an edit runs, keeping its size, and sets its
// modification time back (as rsync -t, touch -r or os.utime do). The edit notices it all the same: it
// saves nothing and the patched archive stays.
TEST_F(RewriteTest, AChangeThatKeepsSizeAndTimeIsNoticed) {
    const fs::path race = dir / "race.zip";
    const ArchiveSpec stored = spec("zip", "", "zip:compression=store");
    const std::string big = randomBytes(1 << 20);
    writeArchive(race, {Entry::file("big.bin", big), Entry::file("del.txt", "delete me")}, stored);
    TempDir other;
    writeArchive(other / "patched.zip", {Entry::file("big.bin", big), Entry::file("del.txt", "DELETE ME")}, stored);
    const std::string patched = readFile(other / "patched.zip");
    ASSERT_EQ(patched.size(), fs::file_size(race));
    bool changed = false;
    const auto patchOnce = [&](const OpProgress&) {
        if (changed)
            return;
        struct stat before {};
        ASSERT_EQ(::stat(race.c_str(), &before), 0);
        std::ofstream(race, std::ios::binary | std::ios::in) << patched; // in place, the same file
        const timespec times[] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, race.c_str(), times, 0), 0);
        changed = true;
    };
    EXPECT_EQ(errorOf([&] {
                  ArchiveEngine::rewrite(race, race, specOf(OutFormat::zip), std::nullopt, {.deletes = {"del.txt"}},
                                         patchOnce, {}, temp.path());
              }).message(),
              "“race.zip” was changed by another program while it was being edited. Nothing was saved.");
    ASSERT_TRUE(changed);
    EXPECT_TRUE(readFile(race) == patched);
    EXPECT_TRUE(tempIsEmpty());
}

// A folder the archive holds, added again from disk with a new file in it, stays one folder entry: the
// written folders are consulted for added folders as for copied ones.
TEST_F(RewriteTest, AnAddedFolderTheArchiveHoldsIsWrittenOnce) {
    if (!hasTool("python3") || !hasTool("bsdtar") || !hasTool("unzip"))
        GTEST_SKIP() << "python3, bsdtar or unzip missing";
    writeFile(dir / "add" / "d" / "b.txt", "new b");
    const std::tuple<OutFormat, ArchiveSpec, const char*> formats[] = {
        {OutFormat::zip, spec("zip"), "d.zip"}, {OutFormat::tar, spec("pax"), "d.tar"}};
    for (const auto& [format, sourceSpec, name] : formats) {
        SCOPED_TRACE(name);
        const fs::path path = dir / name;
        writeArchive(path, {Entry::dir("d"), Entry::file("d/a.txt", "old a")}, sourceSpec);
        ArchiveEngine::rewrite(path, path, specOf(format), std::nullopt, {.adds = {dir / "add" / "d"}}, {},
                               {}, temp.path());
        EXPECT_EQ(peerEntries(path), (std::vector<std::string>{"d d/", "- d/a.txt", "- d/b.txt"}));
        EXPECT_EQ(peerContents(path, "d/a.txt"), "old a");
        EXPECT_EQ(peerContents(path, "d/b.txt"), "new b");
    }
    EXPECT_TRUE(tempIsEmpty());
}

// GNU ar stores modes without a file type. Such members are files, as extraction writes them: a
// conversion writes them as regular files with their data.
TEST_F(RewriteTest, EntriesWithoutAFileTypeAreConvertedAsFiles) {
    if (!hasTool("ar") || !hasTool("python3") || !hasTool("bsdtar") || !hasTool("unzip"))
        GTEST_SKIP() << "ar, python3, bsdtar or unzip missing";
    const std::string binary = randomBytes(300, 3);
    writeGnuAr(dir / "t.ar", {{"x.txt", "text of x\n"}, {"bin.dat", binary}});
    for (const auto& [format, name] :
         {std::pair{OutFormat::zip, "t.zip"}, std::pair{OutFormat::tar, "t.tar"}}) {
        SCOPED_TRACE(name);
        const fs::path out = dir / name;
        const WriteResult result =
            ArchiveEngine::rewrite(dir / "t.ar", out, specOf(format), std::nullopt, {}, {}, {}, temp.path());
        EXPECT_EQ(result.files, 2);
        EXPECT_EQ(peerEntries(out), (std::vector<std::string>{"- x.txt", "- bin.dat"}));
        EXPECT_EQ(peerContents(out, "x.txt"), "text of x\n");
        EXPECT_TRUE(peerContents(out, "bin.dat") == binary);
    }
    EXPECT_TRUE(tempIsEmpty());
}

// An edit that stops on damaged data names the entry as the integrity test does, and leaves the archive
// as it was. The name plays no part in telling a password error from damage.
TEST_F(RewriteTest, DamagedDataStopsAnEditNamingTheEntry) {
    if (!hasTool("python3"))
        GTEST_SKIP() << "python3 missing";
    constexpr int deflated = 8;
    for (const std::string damaged : {"src/sub/numbers.txt", "password.txt"}) {
        SCOPED_TRACE(damaged);
        makeZipWithPython(
            archive,
            {{"src/sub/numbers.txt", deflated}, {"password.txt", deflated}, {"other.txt", deflated}});
        breakDeflateStream(archive, damaged);
        const std::string before = readFile(archive);
        const ArchiveError error = errorOf([&] { edit({.deletes = {"other.txt"}}); });
        EXPECT_EQ(error, ArchiveError::failed(damaged + ": ZIP decompression failed (-3)")) << error.what();
        EXPECT_TRUE(readFile(archive) == before);
        EXPECT_TRUE(tempIsEmpty());
    }
}

} // namespace
