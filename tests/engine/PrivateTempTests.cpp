// The user's private temporary folder: made or repaired inside the first parent that gives one, never
// a link or someone else's folder, never thrown out of, and no fresh folders left behind from launch
// to launch.

#include "PrivateTemp.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;
using ArchiveEngine::detail::makePrivateTempFolder;

namespace {

const std::string fixedName = "ombrix-" + std::to_string(::geteuid());

bool isPrivateFolder(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(PrivateTempTest, AMissingParentFallsBackToTheNextOne) {
    TempDir dir;
    const fs::path folder = makePrivateTempFolder({dir / "missing", dir.path()});
    EXPECT_EQ(folder, dir / fixedName);
    EXPECT_TRUE(isPrivateFolder(folder));
}

TEST(PrivateTempTest, WithoutAnyUsableParentNothingIsThrownAndNothingCanBeWritten) {
    TempDir dir;
    fs::path folder;
    EXPECT_NO_THROW(folder = makePrivateTempFolder({dir / "missing", dir / "also missing"}));
    EXPECT_TRUE(folder.is_absolute());
    std::error_code error;
    EXPECT_FALSE(fs::create_directories(folder / "OmbrixTemp", error));
    EXPECT_TRUE(error);
}

TEST(PrivateTempTest, OurOwnFolderIsMadePrivateAgainAndReused) {
    TempDir dir;
    fs::create_directory(dir / fixedName);
    writeFile(dir / fixedName / "kept.txt", "x");
    ::chmod((dir / fixedName).c_str(), 0755);
    for (int launch = 0; launch < 3; ++launch) {
        EXPECT_EQ(makePrivateTempFolder({dir.path()}), dir / fixedName);
        EXPECT_TRUE(isPrivateFolder(dir / fixedName));
    }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{fixedName});
    EXPECT_TRUE(fs::exists(dir / fixedName / "kept.txt"));
}

TEST(PrivateTempTest, ALinkInItsPlaceIsNeverUsedAndFreshFoldersDoNotPileUp) {
    TempDir dir;
    TempDir elsewhere;
    writeFile(elsewhere / "precious.txt", "keep me");
    ::chmod(elsewhere.path().c_str(), 0755);
    fs::create_directory_symlink(elsewhere.path(), dir / fixedName);
    // A link that looks like a fresh folder of an earlier launch is left alone too.
    fs::create_directory_symlink(elsewhere.path(), dir / (fixedName + "-LINKED"));

    fs::path previous;
    for (int launch = 0; launch < 3; ++launch) {
        const fs::path folder = makePrivateTempFolder({dir.path()});
        EXPECT_EQ(folder.parent_path(), dir.path());
        EXPECT_NE(folder, dir / fixedName);
        EXPECT_TRUE(isPrivateFolder(folder));
        EXPECT_FALSE(fs::exists(previous)) << "the fresh folder of the launch before stays: " << previous;
        previous = folder;
    }
    EXPECT_EQ(namesIn(dir.path()).size(), 3u); // the link, the look-alike link and this launch's folder
    EXPECT_TRUE(fs::is_symlink(dir / fixedName));
    EXPECT_EQ(readFile(elsewhere / "precious.txt"), "keep me");
    struct stat target {};
    ASSERT_EQ(::stat(elsewhere.path().c_str(), &target), 0);
    EXPECT_EQ(target.st_mode & 0777, 0755u); // the mode of what the link points to is not touched
}

TEST(PrivateTempTest, FreshFoldersOfEarlierLaunchesGoOnceTheFixedFolderIsUsable) {
    TempDir dir;
    fs::create_directory(dir / (fixedName + "-Ab12Cd"));
    writeFile(dir / (fixedName + "-Ab12Cd") / "old.txt", "old");
    fs::create_directory(dir / (fixedName + "-other-name"));
    EXPECT_EQ(makePrivateTempFolder({dir.path()}), dir / fixedName);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{fixedName, fixedName + "-other-name"}));
}
