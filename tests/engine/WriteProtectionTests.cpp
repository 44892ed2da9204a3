#include "ArchiveError.h"
#include "Rewrite.h"
#include "TestSupport.h"
#include "WriteProtection.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// A file's permission bits and whether it counts as write-protected for anyone, a superuser included.
struct Protection {
    fs::perms mode;
    bool isProtected;
};

const Protection protections[] = {
    {fs::perms::owner_read | fs::perms::owner_write, false},
    {fs::perms::owner_write, false},
    {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, true},
    {fs::perms::owner_read, true},
    {fs::perms::none, true},
};

WriterSpec zipSpec() {
    return {OutFormat::zip, 5, std::nullopt, ZipEncryption::aes256};
}

} // namespace

// A file with no write permission bit at all is protected for everyone, whatever the process may do;
// a link is judged by its target; a missing file is left to the write to find.
TEST(WriteProtectionTest, AFileWithoutWritePermissionIsProtected) {
    TempDir dir;
    const fs::path file = dir / "a.zip";
    writeFile(file, "data");
    fs::create_symlink(file, dir / "link.zip");
    for (const Protection& protection : protections) {
        fs::permissions(file, protection.mode);
        EXPECT_EQ(ArchiveEngine::isWriteProtected(file), protection.isProtected)
            << static_cast<int>(protection.mode);
        EXPECT_EQ(ArchiveEngine::isWriteProtected(dir / "link.zip"), protection.isProtected)
            << static_cast<int>(protection.mode);
    }
    EXPECT_FALSE(ArchiveEngine::isWriteProtected(dir / "missing.zip"));
    EXPECT_EQ(ArchiveEngine::readOnlyFileText(file),
              "Read-only file: you don’t have permission to change “a.zip”.");
}

// Rewriting a write-protected archive in place is refused before anything is written, though its
// folder would let the rename through; a copy of it elsewhere is written, and once its user may write
// it again, the edit goes through. Archives from our writer and from Python's zipfile.
TEST(WriteProtectionTest, AWriteProtectedArchiveIsNeverRewrittenInPlace) {
    if (!hasTool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    TempDir dir;
    TempDir temp;
    writeArchive(dir / "ours.zip", {Entry::file("a.txt", "alpha"), Entry::file("b.txt", "beta")});
    ASSERT_EQ(run("cd " + shellQuoted(dir.path()) +
                  " && python3 -c \"import zipfile; z=zipfile.ZipFile('peer.zip','w'); "
                  "z.writestr('a.txt','alpha'); z.writestr('b.txt','beta'); z.close()\"")
                  .exitCode,
              0);
    const ArchiveEngine::RewriteEdits deleteA{.deletes = {"a.txt"}};
    for (const char* name : {"ours.zip", "peer.zip"}) {
        SCOPED_TRACE(name);
        const fs::path archive = dir / name;
        fs::permissions(archive, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const std::string before = readFile(archive);
        try {
            ArchiveEngine::rewrite(archive, archive, zipSpec(), std::nullopt, deleteA, {}, {}, temp.path());
            ADD_FAILURE() << "the rewrite went through";
        } catch (const ArchiveError& error) {
            EXPECT_EQ(error.kind(), ArchiveError::Case::failed);
            EXPECT_EQ(error.errorDescription(), ArchiveEngine::readOnlyFileText(archive));
        }
        EXPECT_EQ(readFile(archive), before);
        EXPECT_TRUE(fs::is_empty(temp.path()));

        const fs::path copy = dir / (std::string("copy-") + name);
        ArchiveEngine::rewrite(archive, copy, zipSpec(), std::nullopt, deleteA, {}, {}, temp.path());
        EXPECT_EQ(readArchive(copy).size(), 1u);

        fs::permissions(archive, fs::perms::owner_write, fs::perm_options::add);
        ArchiveEngine::rewrite(archive, archive, zipSpec(), std::nullopt, deleteA, {}, {}, temp.path());
        ASSERT_EQ(readArchive(archive).size(), 1u);
        EXPECT_EQ(readArchive(archive).front().path, "b.txt");
    }
}
