#include "EngineSetup.h"
#include "Rewrite.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace testsupport;
using ArchiveEngine::RewriteEdits;

namespace {

// The archive comment and every entry's name and comment as Python's zipfile reads them, one a line,
// then the result of its check of every entry ("None" when all are sound).
std::string pythonComments(const fs::path& zip) {
    return run("python3 -c \"import sys, zipfile\n"
               "z = zipfile.ZipFile(sys.argv[1])\n"
               "print(repr(z.comment))\n"
               "for i in z.infolist():\n"
               "    if i.comment: print(i.filename, repr(i.comment))\n"
               "print(len(z.infolist()), z.testzip())\" " +
               shellQuoted(zip))
        .output;
}

class ZipCommentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ArchiveEngine::localeOnce();
        if (!hasTool("python3") || !hasTool("zip") || !hasTool("unzip"))
            GTEST_SKIP() << "python3, zip or unzip missing";
    }
    // Runs a Python script that writes `zip` with zipfile (`z` is the open ZipFile).
    void makeWithPython(const std::string& body) {
        const auto made = run("python3 -c \"import sys, zipfile\n"
                              "z = zipfile.ZipFile(sys.argv[1], 'w')\n" +
                              body + "\nz.close()\" " + shellQuoted(zip));
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }
    void edit(const RewriteEdits& edits) {
        ArchiveEngine::rewrite(zip, zip, {OutFormat::zip, 5, std::nullopt, ZipEncryption::aes256},
                               std::nullopt, edits, {}, {}, temp.path());
    }

    TempDir dir;
    TempDir temp;
    fs::path zip = dir / "c.zip";
};

// Comments written by zipfile: the archive's, a folder's, a file's below it, and files' beside one
// without; each edit keeps every comment of the entries it keeps, a renamed entry's under its new name.
TEST_F(ZipCommentTest, EditsKeepTheArchiveCommentAndTheKeptEntriesComments) {
    writeFile(dir / "add" / "new.txt", "new");
    writeFile(dir / "add" / "a.txt", "replacement");
    const std::string fixture = "def put(name, data, comment):\n"
                                "    i = zipfile.ZipInfo(name); i.comment = comment; z.writestr(i, data)\n"
                                "z.comment = b'The archive\\'s own note\\nsecond line'\n"
                                "put('a.txt', 'alpha', b'alpha note')\n"
                                "put('docs/', '', b'folder note')\n"
                                "put('docs/b.txt', 'beta', 'b\\u00e9ta note'.encode())\n"
                                "put('plain.txt', 'plain', b'')\n"
                                "put('del.txt', 'gone', b'deleted note')";
    const std::string archive = "b\"The archive's own note\\nsecond line\"\n";
    const struct {
        const char* name;
        RewriteEdits edits;
        std::string comments;
    } cases[] = {
        {"Delete",
         {.deletes = {"del.txt"}},
         archive + "a.txt b'alpha note'\ndocs/ b'folder note'\ndocs/b.txt b'b\\xc3\\xa9ta note'\n4 None\n"},
        {"Rename a file and a folder",
         {.renames = {{"a.txt", "renamed.txt"}, {"docs", "papers"}}},
         archive + "renamed.txt b'alpha note'\npapers/ b'folder note'\npapers/b.txt b'b\\xc3\\xa9ta note'\n"
                   "del.txt b'deleted note'\n5 None\n"},
        {"Add: a new file, and one that replaces a.txt and so has no comment",
         {.adds = {dir / "add" / "new.txt", dir / "add" / "a.txt"}},
         archive +
             "docs/ b'folder note'\ndocs/b.txt b'b\\xc3\\xa9ta note'\ndel.txt b'deleted note'\n6 None\n"},
        {"New Folder",
         {.newFolders = {"fresh"}},
         archive + "a.txt b'alpha note'\ndocs/ b'folder note'\ndocs/b.txt b'b\\xc3\\xa9ta note'\n"
                   "del.txt b'deleted note'\n6 None\n"},
    };
    for (const auto& c : cases) {
        fs::remove(zip);
        makeWithPython(fixture);
        edit(c.edits);
        EXPECT_EQ(pythonComments(zip), c.comments) << c.name;
        EXPECT_EQ(run("unzip -tq " + shellQuoted(zip)).exitCode, 0) << c.name;
        EXPECT_TRUE(fs::is_empty(temp.path())) << c.name;
    }
}

// The comments of the zip tool (-c for an entry, -z for the archive), and an archive comment alone.
TEST_F(ZipCommentTest, CommentsOfTheZipToolSurviveADelete) {
    writeFile(dir / "a.txt", "alpha");
    writeFile(dir / "b.txt", "beta");
    const auto made = run("cd " + shellQuoted(dir.path()) +
                          " && zip -q c.zip a.txt b.txt && printf 'entry note\\n' | zip -qc c.zip a.txt && "
                          "printf 'archive note\\n' | zip -qz c.zip");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    edit({.deletes = {"b.txt"}});
    EXPECT_EQ(pythonComments(zip), "b'archive note'\na.txt b'entry note'\n1 None\n");

    fs::remove(zip);
    makeWithPython(
        "z.comment = b'only the archive'\nz.writestr('a.txt', 'alpha')\nz.writestr('b.txt', 'beta')");
    edit({.renames = {{"b.txt", "c.txt"}}});
    EXPECT_EQ(pythonComments(zip), "b'only the archive'\n2 None\n");
    EXPECT_EQ(run("unzip -tq " + shellQuoted(zip)).exitCode, 0);
}

// Past 65,535 entries the output ends in ZIP64 end records, which the comments must keep consistent.
TEST_F(ZipCommentTest, CommentsFitAroundZip64EndRecords) {
    makeWithPython("z.comment = b'many entries'\n"
                   "for n in range(70000): z.writestr('f%05d' % n, '')\n"
                   "i = zipfile.ZipInfo('noted.txt'); i.comment = b'last note'; z.writestr(i, 'x')");
    edit({.deletes = {"f00000"}});
    EXPECT_NE(readFile(zip).find("PK\x06\x06"), std::string::npos) << "no ZIP64 end record";
    EXPECT_EQ(pythonComments(zip), "b'many entries'\nnoted.txt b'last note'\n70000 None\n");
    EXPECT_EQ(run("unzip -tq " + shellQuoted(zip)).exitCode, 0);
}

} // namespace
