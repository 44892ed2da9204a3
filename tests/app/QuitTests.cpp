// Quitting while work runs: the work is cancelled and its clean-up finishes before the process ends,
// so nothing half-done stays beside the user's files.

#include "OmbrixProcess.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using apptest::eventually;
using apptest::OmbrixEnvironment;
using testsupport::TempDir;

TEST(QuitTest, QuittingDuringExtractHereCancelsItAndRemovesTheHiddenFolder) {
    TempDir files;
    // 200 MB of one repeated byte in bzip2: a few bytes to store, long enough to extract that the quit
    // comes in the middle (zeros would read as an empty tar, and gzip is far faster).
    ASSERT_EQ(testsupport::run("head -c 200000000 /dev/zero | tr '\\0' '\\1' | bzip2 -1 > " +
                               testsupport::shellQuoted(files / "big.bz2"))
                  .exitCode,
              0);
    OmbrixEnvironment environment;
    const auto instance =
        environment.start({"--service", "extractHere", QString::fromStdString((files / "big.bz2").string())});
    ASSERT_TRUE(
        eventually([&] { return apptest::hasHiddenWorkFolder(files.path()); }, std::chrono::seconds(30)));

    EXPECT_EQ(apptest::terminate(*instance), 0);
    EXPECT_EQ(testsupport::sortedNamesIn(files.path()), std::vector<std::string>{"big.bz2"});
}

TEST(QuitTest, QuittingWhileAPasswordIsAskedForCancelsThePromptAndEnds) {
    TempDir files;
    testsupport::writeArchive(files / "locked.zip", {testsupport::Entry::file("secret.txt", "hidden")},
                              testsupport::spec("zip", "", "zip:encryption=zipcrypt", "password"));
    OmbrixEnvironment environment;
    const auto instance = environment.start(
        {"--service", "extractHere", QString::fromStdString((files / "locked.zip").string())});
    // Nobody answers the prompt here; give the flow time to reach it.
    apptest::eventually([] { return false; }, std::chrono::milliseconds(1500));
    ASSERT_EQ(instance->state(), QProcess::Running);

    EXPECT_EQ(apptest::terminate(*instance), 0);
    EXPECT_EQ(testsupport::sortedNamesIn(files.path()), std::vector<std::string>{"locked.zip"});
}
