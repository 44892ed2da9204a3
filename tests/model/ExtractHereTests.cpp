// The file manager's Extract Here: each archive (a set once) extracted beside itself, a single top
// item moved out by itself, several into a folder named after the archive, both under free names; one
// toast for all, the results shown in the file manager; failures leave no hidden folder behind.

#include "AppModel.h"
#include "EventLoop.h"
#include "TestSupport.h"
#include "Workspace.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testsupport::Entry;
using testsupport::TempDir;

namespace {

class RecordingWorkspace : public Platform::Workspace {
public:
    void revealInFileManager(const std::vector<fs::path>& urls) override { revealed.push_back(urls); }
    void openWithDefaultApplication(const fs::path&) override {}
    std::vector<std::vector<fs::path>> revealed;
};

std::vector<std::string> folderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ExtractHereTest : public testing::Test {
protected:
    void SetUp() override { Platform::setWorkspace(&workspace); }
    void TearDown() override { Platform::setWorkspace(nullptr); }

    // Runs the flow to its end.
    void extractHere(std::vector<fs::path> urls) {
        const auto settled = modeltest::settle(model.extractHere(std::move(urls)));
        ASSERT_TRUE(modeltest::waitUntilSettled(settled, std::chrono::seconds(30)).satisfied);
        ASSERT_FALSE(settled->error);
    }

    std::string toastText() const { return model.bus().toast() ? model.bus().toast()->text.toStdString() : ""; }
    std::string alertTitle() const { return model.bus().alert() ? model.bus().alert()->title.toStdString() : ""; }

    RecordingWorkspace workspace;
    AppModel model;
    TempDir dir;
};

} // namespace

TEST_F(ExtractHereTest, SeveralTopItemsGoIntoAFolderNamedAfterTheArchive) {
    testsupport::writeArchive(dir / "Photos.zip", {Entry::file("a.jpg", "a"), Entry::file("b/c.jpg", "c")});
    extractHere({dir / "Photos.zip"});
    EXPECT_EQ(folderNames(dir.path()), (std::vector<std::string>{"Photos", "Photos.zip"}));
    EXPECT_EQ(testsupport::readFile(dir / "Photos" / "b" / "c.jpg"), "c");
    EXPECT_EQ(toastText(), "Extracted Photos");
    ASSERT_TRUE(model.bus().toast());
    EXPECT_EQ(model.bus().toast()->url, dir / "Photos");
    EXPECT_EQ(workspace.revealed, (std::vector<std::vector<fs::path>>{{dir / "Photos"}}));

    // Again: the name is taken now.
    extractHere({dir / "Photos.zip"});
    EXPECT_EQ(folderNames(dir.path()), (std::vector<std::string>{"Photos", "Photos 2", "Photos.zip"}));
}

TEST_F(ExtractHereTest, ASingleTopItemIsMovedOutByItselfUnderAFreeName) {
    testsupport::writeArchive(dir / "report.tar.gz", {Entry::file("report.pdf", "new")}, testsupport::spec("pax", "gzip"));
    testsupport::writeFile(dir / "report.pdf", "old");
    testsupport::writeArchive(dir / "project.7z", {Entry::dir("project"), Entry::file("project/main.c", "int main;")},
                              testsupport::spec("7zip"));
    extractHere({dir / "report.tar.gz", dir / "project.7z"});
    EXPECT_EQ(folderNames(dir.path()),
              (std::vector<std::string>{"project", "project.7z", "report 2.pdf", "report.pdf", "report.tar.gz"}));
    EXPECT_EQ(testsupport::readFile(dir / "report.pdf"), "old");
    EXPECT_EQ(testsupport::readFile(dir / "report 2.pdf"), "new");
    EXPECT_EQ(testsupport::readFile(dir / "project" / "main.c"), "int main;");
    EXPECT_EQ(toastText(), "Extracted 2 archives");
    EXPECT_EQ(workspace.revealed, (std::vector<std::vector<fs::path>>{{dir / "report 2.pdf", dir / "project"}}));
}

TEST_F(ExtractHereTest, ThreeArchivesGiveOneToastAndASetIsExtractedOnce) {
    testsupport::writeArchive(dir / "one.zip", {Entry::file("1.txt", "1"), Entry::file("1b.txt", "1")});
    testsupport::writeArchive(dir / "two.tar", {Entry::file("2.txt", "2"), Entry::file("2b.txt", "2")},
                              testsupport::spec("ustar"));
    testsupport::writeArchive(dir / "big.zip", {Entry::file("x.bin", testsupport::randomBytes(3000)), Entry::file("y.txt", "y")});
    testsupport::splitByHand(dir / "big.zip", 1000);
    fs::remove(dir / "big.zip");
    testsupport::writeFile(dir / "notes.txt", "not an archive");
    extractHere({dir / "one.zip", dir / "notes.txt", dir / "big.zip.002", dir / "two.tar", dir / "big.zip.001"});
    EXPECT_TRUE(fs::exists(dir / "one" / "1.txt"));
    EXPECT_TRUE(fs::exists(dir / "two" / "2.txt"));
    EXPECT_EQ(testsupport::readFile(dir / "big" / "x.bin"), testsupport::randomBytes(3000));
    EXPECT_FALSE(fs::exists(dir / "big 2"));
    EXPECT_EQ(toastText(), "Extracted 3 archives");
    EXPECT_EQ(model.bus().toast()->url, dir / "one");
    EXPECT_EQ(workspace.revealed, (std::vector<std::vector<fs::path>>{{dir / "one", dir / "big", dir / "two"}}));
}

TEST_F(ExtractHereTest, AFailingArchiveLeavesNoHiddenFolderAndTheOthersGoOn) {
    testsupport::writeFile(dir / "broken.zip", "PK\x03\x04 this is not really a zip file");
    testsupport::writeArchive(dir / "good.zip", {Entry::file("g.txt", "g")});
    extractHere({dir / "broken.zip", dir / "good.zip"});
    EXPECT_EQ(folderNames(dir.path()), (std::vector<std::string>{"broken.zip", "g.txt", "good.zip"}));
    EXPECT_EQ(alertTitle(), "Error");
    EXPECT_EQ(toastText(), "Extracted g.txt");
}

TEST_F(ExtractHereTest, AnExtractionThatRefusedEveryEntryClaimsNothing) {
    testsupport::writeArchive(dir / "evil.tar", {Entry::file("../escape.txt", "x")}, testsupport::spec("pax"));
    extractHere({dir / "evil.tar"});
    EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"evil.tar"});
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape.txt"));
    EXPECT_EQ(alertTitle(), "Extracted with warnings");
    EXPECT_NE(model.bus().alert()->message.toStdString().find("Skipped unsafe path: ../escape.txt"), std::string::npos);
    EXPECT_EQ(toastText(), "");
    EXPECT_TRUE(workspace.revealed.empty());
}

TEST_F(ExtractHereTest, ACancelledExtractionLeavesNoHiddenFolder) {
    testsupport::writeArchive(dir / "large.zip", {Entry::file("large.bin", testsupport::randomBytes(64 << 20))},
                              testsupport::spec("zip", "", "zip:compression=store"));
    const auto settled = modeltest::settle(model.extractHere({dir / "large.zip"}));
    ASSERT_TRUE(modeltest::runEventsUntil([&] { return model.bus().operation() != nullptr; }).satisfied);
    model.bus().operation()->task()->cancel();
    ASSERT_TRUE(modeltest::waitUntilSettled(settled, std::chrono::seconds(30)).satisfied);
    EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"large.zip"});
    EXPECT_EQ(toastText(), "");
    EXPECT_EQ(alertTitle(), "");
}
