/*
 * Pushes entry names up to and past the longest a ZIP header can hold, through conversion from
 * TAR, edits of an existing ZIP and direct use of the writer. Names that fit must arrive whole, as
 * Python's zipfile confirms; longer ones must fail with a message that shows a shortened name, and
 * leave earlier output and the temporary folder as they were. Paths of an exact length come from
 * one helper, on which the arithmetic in the tests rests.
 */
#include "ArchiveError.h"
#include "EngineSetup.h"
#include "EngineTestSupport.h"
#include "FieldLimits.h"
#include "Rewrite.h"
#include "TestSupport.h"
#include "Writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testsupport;
using ArchiveEngine::RewriteEdits;

namespace {

constexpr size_t zipLimit = 65535;

// A path of `length` bytes ending in the component `last`, below folders of at most 200 bytes.
std::string longPath(size_t length, const std::string& last = "f.txt") {
    std::string path;
    // The length must exceed that of `last` by at least 2, enough for a one-letter folder and its
    // slash; with less, the subtractions below would yield an empty name or wrap around.
    size_t left = length - last.size(); // for the folders, each with its "/"
    for (; left > 402; left -= 201)
        path += std::string(200, 'd') + "/";
    // A longer remainder lies between 202 and 402 here and is split into two folders, so neither
    // is empty or over 200 bytes. For 70355 and "f.txt", 70350 shrinks to 402 and gives 201 + 201;
    // a remainder of 202 gives 101 + 101.
    const size_t first = left > 201 ? left / 2 : left;
    path += std::string(first - 1, 'e') + "/";
    if (left > first)
        path += std::string(left - first - 1, 'e') + "/";
    return path + last;
}

// The names' lengths Python's zipfile reads from `zip` and the result of its check of every entry
// ("None" when all are sound).
std::string pythonNameLengths(const fs::path& zip) {
    return run("python3 -c \"import sys, zipfile\n"
               "z = zipfile.ZipFile(sys.argv[1])\n"
               "print(*[len(i.filename) for i in z.infolist()], z.testzip())\" " +
               shellQuoted(zip))
        .output;
}

WriterSpec zipSpec() {
    return {OutFormat::zip, 5, std::nullopt, ZipEncryption::aes256};
}

class FieldLimitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ArchiveEngine::localeOnce();
        if (!hasTool("python3"))
            GTEST_SKIP() << "python3 missing";
    }
    // Writes a pax TAR holding the file `name` ("hello\n") with Python's tarfile.
    void makePaxTar(const fs::path& tar, const std::string& name) {
        // The name travels through a file, so its length and characters do not matter to the
        // shell.
        writeFile(dir / "name.txt", name);
        const auto made = run("python3 -c \"import io, sys, tarfile\n"
                              "t = tarfile.open(sys.argv[1], 'w', format=tarfile.PAX_FORMAT)\n"
                              "i = tarfile.TarInfo(open(sys.argv[2]).read()); i.size = 6\n"
                              "t.addfile(i, io.BytesIO(b'hello\\n')); t.close()\" " +
                              shellQuoted(tar) + " " + shellQuoted(dir / "name.txt"));
        // Returns only from this helper; the calling test goes on after the failure is recorded.
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }
    WriteResult convert(const fs::path& tar, const fs::path& zip) {
        return ArchiveEngine::rewrite(tar, zip, zipSpec(), std::nullopt, {}, {}, {}, temp.path());
    }

    // Input, output and scratch files are kept apart so that a test can demand an entirely empty
    // output or scratch folder.
    TempDir dir;
    TempDir out;
    TempDir temp;
};

TEST(ShortenedNameTest, LongNamesShowTheirLastComponent) {
    // 81 characters, of which the first and last 32 are shown around an ellipsis. The two-byte "é"
    // sits in the part that is cut out.
    const std::string longComponent = std::string(40, 'a') + "é" + std::string(40, 'b');
    // A short name is shown whole apart from a folder's trailing slash. A long one loses its
    // parent folders first, and its last component is cut only if that is still too long. A byte
    // that is not valid UTF-8 becomes the replacement character.
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"docs/a.txt", "docs/a.txt"},
        {"docs/sub/", "docs/sub"},
        {longPath(70355), "…/f.txt"},
        {std::string(100, 'd') + "/" + longComponent,
         "…/" + std::string(32, 'a') + "…" + std::string(32, 'b')},
        {longComponent, std::string(32, 'a') + "…" + std::string(32, 'b')},
        {std::string(100, 'd') + "/f\xff.txt", "…/f\uFFFD.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArchiveEngine::shortenedName(c.name), c.shown) << c.name.substr(0, 80);
}

// The conversion that used to corrupt the heap: a pax TAR whose one path is 70,355 bytes long.
TEST_F(FieldLimitTest, ConvertingANameTooLongForAZipFailsAndLeavesNothing) {
    const fs::path tar = dir / "longpax.tar";
    makePaxTar(tar, longPath(70355));
    const ArchiveError error = errorOf([&] { convert(tar, out / "longpax.zip"); });
    EXPECT_STREQ(error.what(), "…/f.txt: the name is too long for a ZIP archive.");
    EXPECT_TRUE(fs::is_empty(out.path()));
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

// The limit is the 16-bit length of a ZIP header, a folder's trailing "/" included.
TEST_F(FieldLimitTest, ANameAtTheLimitIsWrittenWhole) {
    const fs::path zip = out / "limit.zip";
    const fs::path tar = dir / "limit.tar";
    // Both names come to exactly 65535 bytes: the folder has 65534 plus its slash, the file has no
    // slash.
    writeArchive(tar,
                 {Entry::dir(longPath(zipLimit - 1, "g") + "/"), Entry::file(longPath(zipLimit), "hello\n")},
                 spec("pax"));
    convert(tar, zip);
    EXPECT_EQ(pythonNameLengths(zip), "65535 65535 None\n");

    // The same folder one byte longer: 65535 plus the slash is 65536.
    writeArchive(tar, {Entry::dir(longPath(zipLimit, "g") + "/")}, spec("pax"));
    const ArchiveError error = errorOf([&] { convert(tar, zip); });
    EXPECT_STREQ(error.what(), "…/g: the name is too long for a ZIP archive.");
    EXPECT_EQ(pythonNameLengths(zip), "65535 65535 None\n"); // the earlier output stays as it was
}

TEST_F(FieldLimitTest, EditsThatWouldMakeANameTooLongAreRefusedBeforeAnyWriting) {
    const fs::path zip = dir / "a.zip";
    writeArchive(zip, {Entry::dir("docs/"), Entry::file("docs/f.txt", "doc"), Entry::file("a.txt", "a")});
    writeFile(dir / "add" / "f.txt", "added");
    const std::string before = readFile(zip);
    const std::string tooLong = longPath(zipLimit + 1, "x.txt");
    // Growth is counted on the final name. Renaming docs to a 65532-byte path is fine for the
    // folder, 65533 with its slash, but "/f.txt" brings its file to 65538. The new folder has
    // 65535 bytes and goes over through its slash alone.
    const struct {
        const char* name;
        RewriteEdits edits;
        const char* message;
    } cases[] = {
        {"a file renamed",
         {.renames = {{"a.txt", tooLong}}},
         "…/x.txt: the name is too long for a ZIP archive."},
        {"a folder renamed: its files' names grow",
         {.renames = {{"docs", longPath(zipLimit - 3, "x")}}},
         "…/f.txt: the name is too long for a ZIP archive."},
        {"a file added into a deep folder",
         {.adds = {dir / "add" / "f.txt"}, .addPrefix = longPath(zipLimit - 3, "x")},
         "…/f.txt: the name is too long for a ZIP archive."},
        {"a new folder",
         {.newFolders = {longPath(zipLimit, "x")}},
         "…/x: the name is too long for a ZIP archive."},
    };
    for (const auto& c : cases) {
        int reports = 0; // the first entry copied is always reported
        const ArchiveError error = errorOf([&] {
            // Source and destination are the same file, so a refusal that came too late could cost
            // the user the archive.
            ArchiveEngine::rewrite(
                zip, zip, zipSpec(), std::nullopt, c.edits, [&](const OpProgress&) { ++reports; }, {},
                temp.path());
        });
        EXPECT_STREQ(error.what(), c.message) << c.name;
        EXPECT_EQ(reports, 0) << c.name;
        EXPECT_EQ(readFile(zip), before) << c.name;
        EXPECT_TRUE(fs::is_empty(temp.path())) << c.name;
    }
}

// Every entry the writer is handed passes the same check, whatever its kind; 7Z and TAR take such
// names.
TEST_F(FieldLimitTest, TheWriterRefusesEveryKindOfEntryWithANameTooLongForAZip) {
    writeFile(dir / "f.txt", "hello\n");
    std::vector<char> buffer(ArchiveEngine::dataBufferSize);
    const std::string name = longPath(70000);
    // One call for each kind of entry, run against a fresh writer per format so that no earlier
    // entry affects the outcome.
    const std::function<void(ArchiveEngine::Writer&)> adds[] = {
        [&](ArchiveEngine::Writer& w) { w.addFile(name, dir / "f.txt", buffer); },
        [&](ArchiveEngine::Writer& w) { w.addDirectory(name, 0755, std::nullopt); },
        [&](ArchiveEngine::Writer& w) { w.addSymlink(name, "f.txt", std::nullopt); },
    };
    for (const auto& add : adds) {
        ArchiveEngine::Writer zip(out / "w.zip", zipSpec());
        EXPECT_STREQ(errorOf([&] { add(zip); }).what(), "…/f.txt: the name is too long for a ZIP archive.");
        for (const OutFormat format : {OutFormat::sevenZip, OutFormat::tar}) {
            const fs::path archive = out / ("w." + std::string(fileExtension(format)));
            ArchiveEngine::Writer writer(archive, {format, 5, std::nullopt, ZipEncryption::aes256});
            add(writer);
            // The archive has to be finished before it is read back.
            writer.finish();
            ASSERT_EQ(readArchive(archive).size(), 1u);
            // Leaves out the last 5 bytes, "f.txt", and anything after them, so a folder's
            // trailing slash does not matter to the comparison.
            EXPECT_EQ(readArchive(archive)[0].path.substr(0, 70000 - 5), name.substr(0, 70000 - 5));
        }
    }
}

} // namespace
