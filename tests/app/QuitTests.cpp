// Quitting while work runs: the work is cancelled and its clean-up finishes before the process ends,
// so nothing half-done stays beside the user's files.

#include "OmbrixProcess.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using apptest::eventually;
using apptest::OmbrixEnvironment;
using testsupport::TempDir;

namespace {

std::vector<std::string> folderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool hasHiddenWorkFolder(const fs::path& folder) {
    const auto names = folderNames(folder);
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& name) { return name.starts_with(".ombrix-extract-"); });
}

} // namespace

TEST(QuitTest, QuittingDuringExtractHereCancelsItAndRemovesTheHiddenFolder) {
    TempDir files;
    // 400 MB of zeros: small to store, long enough to extract that the quit comes in the middle.
    ASSERT_EQ(testsupport::run("head -c 400000000 /dev/zero | gzip -1 > " +
                               testsupport::shellQuoted(files / "big.gz"))
                  .exitCode,
              0);
    OmbrixEnvironment environment;
    const auto instance =
        environment.start({"--service", "extractHere", QString::fromStdString((files / "big.gz").string())});
    ASSERT_TRUE(eventually([&] { return hasHiddenWorkFolder(files.path()); }, std::chrono::seconds(30)));

    EXPECT_EQ(apptest::terminate(*instance), 0);
    EXPECT_EQ(folderNames(files.path()), std::vector<std::string>{"big.gz"});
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
    EXPECT_EQ(folderNames(files.path()), std::vector<std::string>{"locked.zip"});
}
