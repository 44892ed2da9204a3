/*
 * Checks how write access to a destination is found, asked for and remembered. The destination's
 * nearest existing folder is probed with a real file; if that fails, a scripted panel asks for
 * permission, and the folder is probed again after the answer. Allowed folders are kept as
 * bookmarks in the settings and in a process-wide list, but only in a sandboxed process, which the
 * tests imitate with an environment variable.
 */
#include "Bookmark.h"
#include "FolderAccess.h"
#include "ScriptedOpenPanel.h"
#include "SecurityScope.h"
#include "TestSupport.h"
#include "UserSettings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using modeltest::ScriptedOpenPanel;
using testsupport::TempDir;

namespace {

// A folder nobody may write in, root included (sysfs refuses new files).
const fs::path unwritable = "/sys";

bool systemRefusesNewFiles() {
    // O_EXCL lets the open succeed only if it creates the file, so the unlink below cannot remove
    // one that was there before.
    const fs::path probe = unwritable / "ombrix-write-check";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return true;
    ::close(fd);
    ::unlink(probe.c_str());
    return false;
}

class FolderAccessTest : public testing::Test {
protected:
    void SetUp() override {
        if (!systemRefusesNewFiles())
            GTEST_SKIP() << unwritable << " accepts new files here";
        qunsetenv("APP_SANDBOX_CONTAINER_ID");
        // The setting and the list of accessed folders outlive a single test, so both are emptied,
        // or one test's folders would show up in the next.
        Platform::openUserSettings()->remove(FolderAccess::settingsKey);
        FolderAccess::detail::forgetAccessedFoldersForTests();
    }
    void TearDown() override { qunsetenv("APP_SANDBOX_CONTAINER_ID"); }

    // The variable being set is what makes the process count as sandboxed; TearDown removes it for
    // the tests that follow.
    static void sandbox() { qputenv("APP_SANDBOX_CONTAINER_ID", "com.example.ombrix"); }
    // Reads the folders back from the stored bookmarks, oldest first. Each blob must resolve, as
    // the result is dereferenced unchecked; tests that plant garbage look at accessedFolders
    // instead.
    static std::vector<fs::path> storedFolders() {
        std::vector<fs::path> folders;
        for (const QByteArray& blob : Platform::readDataArray(FolderAccess::settingsKey))
            folders.push_back(
                Platform::Bookmark::resolve(blob, Platform::Bookmark::Scope::securityScope)->url);
        return folders;
    }
    static QByteArray blob(const fs::path& url) {
        return *Platform::Bookmark::create(url, Platform::Bookmark::Scope::securityScope);
    }

    TempDir dir;
    ScriptedOpenPanel panel;
};

} // namespace

TEST_F(FolderAccessTest, CanWriteProbesWithAFileItRemoves) {
    EXPECT_TRUE(FolderAccess::canWrite(dir.path()));
    // The probe's file must be gone again, or each check would litter the user's folder.
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_FALSE(FolderAccess::canWrite(dir / "missing"));
    EXPECT_FALSE(FolderAccess::canWrite(unwritable));
}

// The nearest existing folder is probed: were the destination itself probed, each of these would fail
// and bring up the panel.
TEST_F(FolderAccessTest, AWritableNearestFolderNeedsNoPanel) {
    testsupport::writeFile(dir / "existing.zip", "x");
    fs::create_directory(dir / "out");
    // Covers an existing folder, an existing file, a path two missing folders deep, whose nearest
    // existing folder is `dir`, and a folder with a trailing slash.
    const fs::path destinations[] = {dir / "out", dir / "existing.zip", dir / "new" / "sub" / "a.zip",
                                     dir / "out" / ""};
    for (const fs::path& destination : destinations)
        EXPECT_TRUE(FolderAccess::ensureWriteAccess(destination)) << destination;
    EXPECT_TRUE(panel.shown().empty());
}

TEST_F(FolderAccessTest, AnUnwritableAncestorIsOfferedInThePermissionPanel) {
    // A link gives the unwritable place a name of the test's choosing, and unlike permission bits
    // it also stops root.
    fs::create_directory_symlink(unwritable, dir / "Locked");
    panel.answer(std::nullopt); // the user cancels
    EXPECT_FALSE(FolderAccess::ensureWriteAccess(dir / "Locked" / "new" / "sub" / "out.zip"));

    ASSERT_EQ(panel.shown().size(), 1u);
    const auto& options = panel.shown().front();
    EXPECT_EQ(options.title, "Allow Ombrix to save here");
    EXPECT_EQ(options.message,
              "Ombrix needs your permission to save files in “Locked”. Click Allow to continue.");
    EXPECT_EQ(options.prompt, "Allow");
    EXPECT_FALSE(options.canChooseFiles);
    EXPECT_TRUE(options.canChooseDirectories);
    EXPECT_TRUE(options.canCreateDirectories);
    // The search climbs past the missing sub and new to Locked and offers that path as it was
    // given, not the /sys the link leads to.
    EXPECT_EQ(options.directory, dir / "Locked");
}

// Allowing another folder remembers that folder, but the answer is still the probe of the first one.
TEST_F(FolderAccessTest, AllowingAnotherFolderRemembersItButStillProbesTheFirst) {
    sandbox();
    fs::create_directory_symlink(unwritable, dir / "Locked");
    panel.answer(std::vector<fs::path>{dir.path()});
    // Locked fails the probe, the panel returns `dir`, which is remembered, and Locked fails its
    // second probe: hence false in spite of an allowed folder.
    EXPECT_FALSE(FolderAccess::ensureWriteAccess(dir / "Locked" / "a.zip"));
    EXPECT_EQ(storedFolders(), std::vector<fs::path>{dir.path()});
    EXPECT_EQ(FolderAccess::accessedFolders(), std::vector<fs::path>{dir.path()});
    EXPECT_TRUE(Platform::SecurityScope::isAccessing(dir.path()));
}

TEST_F(FolderAccessTest, AFolderThatBecameWritableWhileThePanelWasOpenIsAllowed) {
    fs::create_directory(dir / "writable");
    fs::create_directory_symlink(unwritable, dir / "Locked");
    // The callback runs while the panel is up and points the link at a writable folder, so the
    // first probe fails and the second succeeds on the same path.
    panel.answer(std::vector<fs::path>{dir / "Locked"}, [&] {
        fs::remove(dir / "Locked");
        fs::create_directory_symlink(dir / "writable", dir / "Locked");
    });
    EXPECT_TRUE(FolderAccess::ensureWriteAccess(dir / "Locked" / "a.zip"));
    EXPECT_FALSE(Platform::openUserSettings()->contains(FolderAccess::settingsKey))
        << "an unsandboxed process stores no folder";
    EXPECT_TRUE(FolderAccess::accessedFolders().empty());
}

TEST_F(FolderAccessTest, AnAnswerWithoutAFolderRefuses) {
    fs::create_directory_symlink(unwritable, dir / "Locked");
    panel.answer(std::vector<fs::path>{});
    EXPECT_FALSE(FolderAccess::ensureWriteAccess(dir / "Locked"));
    Platform::setOpenPanel(nullptr); // no panel installed counts as cancelled
    EXPECT_FALSE(FolderAccess::ensureWriteAccess(dir / "Locked"));
}

// Duplicates are not merged. f0 twice and f1 to f49 make 51 entries; the limit of 50 drops the
// first f0.
TEST_F(FolderAccessTest, TheSameFolderIsStoredAgainAndTheFiftyFirstPushesOutTheOldest) {
    sandbox();
    FolderAccess::rememberFolder(dir / "f0");
    FolderAccess::rememberFolder(dir / "f0");
    EXPECT_EQ(storedFolders(), (std::vector<fs::path>{dir / "f0", dir / "f0"}));
    for (int i = 1; i <= 49; ++i)
        FolderAccess::rememberFolder(dir / ("f" + std::to_string(i)));
    const auto stored = storedFolders();
    ASSERT_EQ(stored.size(), 50u);
    EXPECT_EQ(stored.front(), dir / "f0") << "the second copy of f0 is now the oldest";
    EXPECT_EQ(stored.back(), dir / "f49");
    // The limit applies to the stored list only: the folders accessed in this run number 2 + 49 =
    // 51.
    EXPECT_EQ(FolderAccess::accessedFolders().size(), 51u);
}

TEST_F(FolderAccessTest, AnUnsandboxedProcessNeitherStoresNorRestores) {
    FolderAccess::rememberFolder(dir.path());
    EXPECT_FALSE(Platform::openUserSettings()->contains(FolderAccess::settingsKey));
    // A valid bookmark is planted, so the empty list after restoring comes from the missing
    // sandbox and not from a lack of data.
    Platform::writeDataArray(FolderAccess::settingsKey, {blob(dir.path())});
    FolderAccess::restoreBookmarks();
    EXPECT_TRUE(FolderAccess::accessedFolders().empty());
    EXPECT_FALSE(Platform::SecurityScope::startAccessing(dir.path()));
}

TEST_F(FolderAccessTest, RestoringStartsEveryReadableBookmarkOnce) {
    sandbox();
    // One unreadable blob is passed over and the ones around it are restored in their order.
    Platform::writeDataArray(FolderAccess::settingsKey,
                             {blob(dir / "a"), QByteArray("garbage"), blob(dir / "b")});
    FolderAccess::restoreBookmarks();
    const std::vector<fs::path> restored = {dir / "a", dir / "b"};
    EXPECT_EQ(FolderAccess::accessedFolders(), restored);

    Platform::writeDataArray(FolderAccess::settingsKey, {blob(dir / "c")});
    FolderAccess::restoreBookmarks();
    EXPECT_EQ(FolderAccess::accessedFolders(), restored) << "restored only while nothing was accessed";
}

TEST_F(FolderAccessTest, AMalformedSettingRestoresNothing) {
    sandbox();
    // A number among the byte arrays spoils the whole list, the valid first entry included,
    // whereas an unreadable blob costs only itself.
    Platform::openUserSettings()->setValue(FolderAccess::settingsKey, QVariantList{blob(dir / "a"), 1});
    FolderAccess::restoreBookmarks();
    EXPECT_TRUE(FolderAccess::accessedFolders().empty());
}
