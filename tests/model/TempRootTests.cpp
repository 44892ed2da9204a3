/*
 * Tests the temporary root, the work folders made inside it and the default folders offered to the
 * user. The root is created once per process and shared by all these tests, so they must leave it
 * usable for one another. Deletion is the main concern: links to folders outside are planted, the
 * removal functions are run, and the outside files are read back to show they were not touched.
 */
#include "AppFolders.h"
#include "PrivateTemp.h"
#include "TempRoot.h"
#include "TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testsupport::TempDir;

TEST(TempRoot, LivesInThePrivateTemporaryFolderAndIsWipedOnlyOnFirstUse) {
    const fs::path& root = tempRoot();
    EXPECT_EQ(root, ArchiveEngine::systemTempFolder() / "OmbrixTemp");
    EXPECT_TRUE(fs::is_directory(root));
    testsupport::writeFile(root / "kept.txt", "x");
    // Equal addresses show that later calls return the same object, and the file written above
    // shows that they do not empty the folder again.
    EXPECT_EQ(&tempRoot(), &root);
    EXPECT_TRUE(fs::exists(root / "kept.txt"));
}

// Emptying the root removes links, never what they point to.
TEST(TempRoot, RecreatingTheFolderNeverFollowsALinkOut) {
    TempDir outside;
    testsupport::writeFile(outside / "precious" / "data.txt", "keep me");
    testsupport::writeFile(outside / "file.txt", "keep me too");

    TempDir scratch;
    const fs::path folder = scratch / "OmbrixTemp";
    // Links sit both at the top level and one level down, to a folder and to a file, so that
    // following any of them would destroy something checked at the end.
    testsupport::writeFile(folder / "view-1" / "a.txt", "old");
    fs::create_directory_symlink(outside / "precious", folder / "dirLink");
    fs::create_symlink(outside / "file.txt", folder / "fileLink");
    fs::create_directory_symlink(outside / "precious", folder / "view-1" / "nestedLink");
    detail::recreateEmptyFolder(folder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));

    // The folder itself a link: the link goes, a real empty folder takes its place.
    fs::remove(folder);
    fs::create_directory_symlink(outside / "precious", folder);
    detail::recreateEmptyFolder(folder);
    // Both checks are needed: is_empty follows links, so a link whose target had been emptied
    // would pass it alone.
    EXPECT_FALSE(fs::is_symlink(folder));
    EXPECT_TRUE(fs::is_empty(folder));

    EXPECT_EQ(testsupport::readFile(outside / "precious" / "data.txt"), "keep me");
    EXPECT_EQ(testsupport::readFile(outside / "file.txt"), "keep me too");

    // Missing parent folders are created too.
    detail::recreateEmptyFolder(scratch / "missing" / "parents" / "OmbrixTemp");
    EXPECT_TRUE(fs::is_directory(scratch / "missing" / "parents" / "OmbrixTemp"));
}

TEST(TempRoot, WorkFoldersAreNewFoldersNamedByPrefixAndUUID) {
    const fs::path view = makeWorkFolder("view");
    const fs::path drag = makeWorkFolder("drag");
    for (const auto& [folder, prefix] : {std::pair{view, "view"}, std::pair{drag, "drag"}}) {
        EXPECT_EQ(folder.parent_path(), tempRoot());
        EXPECT_TRUE(fs::is_directory(folder));
        // For "view" this becomes ^view-[0-9A-F]{8}$, which accepts view-1A2B3C4D but not
        // lowercase digits.
        const QString pattern = QString("^%1-[0-9A-F]{8}$").arg(prefix);
        EXPECT_TRUE(
            QRegularExpression(pattern).match(QString::fromStdString(folder.filename().string())).hasMatch())
            << folder;
    }
    EXPECT_NE(makeWorkFolder("view"), view);
}

// What this process put in the temporary root goes when it ends; folders of other processes (test
// harnesses run several) and the root itself stay, and links inside are removed, never followed.
TEST(TempRoot, OnlyTheWorkFoldersThisProcessMadeAreRemoved) {
    TempDir outside;
    testsupport::writeFile(outside / "precious.txt", "keep me");
    const fs::path view = makeWorkFolder("view");
    const fs::path drag = makeWorkFolder("drag");
    testsupport::writeFile(view / "secret.txt", "plain text");
    testsupport::writeFile(drag / "folder" / "deep.txt", "deep");
    fs::create_directory_symlink(outside.path(), drag / "link");
    // Looks like a work folder but was not made by makeWorkFolder. T, H, R and S are not
    // hexadecimal digits, so no generated name can collide with it.
    const fs::path others = tempRoot() / "view-0THERS00";
    testsupport::writeFile(others / "theirs.txt", "theirs");

    // Even when named explicitly, a folder this process did not make is left alone.
    removeWorkFolder(others);
    removeWorkFolders();
    EXPECT_FALSE(fs::exists(view));
    EXPECT_FALSE(fs::exists(drag));
    EXPECT_EQ(testsupport::readFile(others / "theirs.txt"), "theirs");
    EXPECT_EQ(testsupport::readFile(outside / "precious.txt"), "keep me");
    EXPECT_TRUE(fs::is_directory(tempRoot()));

    // One folder at a time, also from the thread pool.
    const fs::path discarded = makeWorkFolder("drag");
    testsupport::writeFile(discarded / "copy.bin", "copy");
    discardWorkFolder(discarded);
    // The removal may still be running on the pool, so wait before checking that the folder is
    // gone.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_FALSE(fs::exists(discarded));
    // Removed by hand, since removeWorkFolder declines it and the root outlives this test.
    fs::remove_all(others);
}

TEST(AppFolders, TheDefaultDestinationIsTheDownloadsFolder) {
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Without this variable the path below would be relative and the file would land in the
    // working directory.
    ASSERT_FALSE(configHome.isEmpty());
    TempDir downloads;
    testsupport::writeFile(fs::path(configHome.toStdString()) / "user-dirs.dirs",
                           "XDG_DOWNLOAD_DIR=\"" + downloads.path().string() + "\"\n");
    EXPECT_EQ(defaultDestinationFolder(), downloads.path());
    EXPECT_TRUE(documentsFolder().is_absolute());
    // Only the downloads entry is configured, so the documents folder must not pick it up.
    EXPECT_NE(documentsFolder(), downloads.path());
}
