#include "AppModel.h"
#include "BusScript.h"
#include "ByteFormatter.h"
#include "RecordingWorkspace.h"
#include "ScriptedOpenPanel.h"
#include "TestLoop.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace modeltest;
using namespace testloop;
using namespace testsupport;

namespace {

class AppModelTest : public testing::Test {
protected:
    void SetUp() override {
        // The settings outlive each test within the program: start every test with no recents.
        model.recents().setItems({});
        model.recents().save();
    }

    CreateRequest request(const fs::path& out, std::optional<int64_t> splitSize = std::nullopt,
                          bool openAfter = false) {
        CreateRequest made;
        made.outURL = out;
        made.spec.level = 0;
        made.splitSize = splitSize;
        made.openAfter = openAfter;
        return made;
    }

    static QString bytes(int64_t count) { return Platform::byteFormatter().string(count); }

    // Names in `folder` other than the ones given: leftovers of a flow.
    static std::vector<std::string> namesIn(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::ranges::sort(names);
        return names;
    }

    TempDir dir;
    AppModel model;
    BusScript user{model.bus()};
    ScriptedOpenPanel panel;
    RecordingWorkspace workspace;
};

} // namespace

TEST_F(AppModelTest, OpeningTwiceGivesTwoSessionsAndCloseRemovesTheNewer) {
    EXPECT_EQ(AppModel::shared(), &model);
    writeArchive(dir / "a.zip", {Entry::file("a.txt", "alpha")});
    int changes = 0;
    QObject::connect(&model, &AppModel::macSessionsChanged, [&] { ++changes; });
    model.closeSession();
    EXPECT_EQ(changes, 0) << "closing with no open session changes nothing";

    model.open(dir / "a.zip");
    model.open(dir / "a.zip", QString("Named"));
    ASSERT_EQ(model.macSessions().size(), 2);
    EXPECT_EQ(model.macSessions()[1]->displayName(), "Named");
    EXPECT_EQ(model.recents().items().size(), 1);
    const auto newer = model.macSessions()[1];
    model.closeSession();
    ASSERT_EQ(model.macSessions().size(), 1);
    EXPECT_NE(model.macSessions()[0], newer);
    EXPECT_TRUE(newer->isClosed());
    EXPECT_EQ(changes, 3);
}

TEST_F(AppModelTest, CreateWritesReportsAndOpensWhenAsked) {
    writeFile(dir / "src/one.txt", "one file");
    model.open(dir / "unrelated.zip");
    await(model.create({dir / "src/one.txt"}, request(dir / "out.zip", std::nullopt, true)));
    ASSERT_TRUE(fs::exists(dir / "out.zip"));
    ASSERT_EQ(user.toasts.size(), 1u);
    EXPECT_EQ(user.toasts[0].text,
              "Created out.zip · 1 files · " + bytes(8) + " → " + bytes(fs::file_size(dir / "out.zip")));
    EXPECT_EQ(user.toasts[0].url, dir / "out.zip");
    EXPECT_EQ(user.operations, std::vector<QString>{"Creating out.zip"});
    ASSERT_EQ(model.macSessions().size(), 2);
    EXPECT_EQ(model.macSessions().back()->url(), dir / "out.zip");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"out.zip", "src"})) << "nothing staged is left";
}

// A part size that gives three parts: the toast counts them and points at the first part, which opens.
// A part size larger than the archive leaves the archive whole.
TEST_F(AppModelTest, CreateSplitsIntoPartsWhenAsked) {
    writeFile(dir / "src/data.bin", randomBytes(2500));
    await(model.create({dir / "src"}, request(dir / "parts.zip", 1000, true)));
    ASSERT_EQ(user.toasts.size(), 1u);
    EXPECT_TRUE(user.toasts[0].text.startsWith("Created 3 parts · 1 files · "))
        << user.toasts[0].text.toStdString();
    EXPECT_EQ(user.toasts[0].url, dir / "parts.zip.001");
    EXPECT_TRUE(fs::exists(dir / "parts.zip.003"));
    EXPECT_FALSE(fs::exists(dir / "parts.zip"));
    EXPECT_EQ(model.macSessions().back()->url(), dir / "parts.zip.001");

    await(model.create({dir / "src"}, request(dir / "whole.zip", 1 << 20)));
    ASSERT_EQ(user.toasts.size(), 2u);
    EXPECT_TRUE(user.toasts[1].text.startsWith("Created whole.zip · ")) << user.toasts[1].text.toStdString();
    EXPECT_TRUE(fs::exists(dir / "whole.zip"));
}

// A file that appeared under the chosen name is never replaced: the next free name is used. When
// splitting, a name whose ".001" part exists counts as taken, so an earlier set is never removed.
TEST_F(AppModelTest, CreateNeverReplacesAFileOrAnEarlierSet) {
    writeFile(dir / "src/a.txt", "alpha");
    writeFile(dir / "taken.zip", "someone else's file");
    await(model.create({dir / "src"}, request(dir / "taken.zip")));
    EXPECT_EQ(readFile(dir / "taken.zip"), "someone else's file");
    EXPECT_TRUE(fs::exists(dir / "taken 2.zip"));
    EXPECT_EQ(user.toasts.back().url, dir / "taken 2.zip");

    writeFile(dir / "set.zip.001", "part one of an earlier set");
    writeFile(dir / "set.zip.002", "part two");
    await(model.create({dir / "src"}, request(dir / "set.zip", 1 << 20)));
    EXPECT_EQ(readFile(dir / "set.zip.001"), "part one of an earlier set");
    EXPECT_EQ(readFile(dir / "set.zip.002"), "part two");
    EXPECT_FALSE(fs::exists(dir / "set.zip"));
    EXPECT_TRUE(fs::exists(dir / "set 2.zip"));
}

// The user's own files under the part names of the chosen name ("data.zip.002", "data.zip.003", with no
// "data.zip.001"): the new set takes a name whose part names are all free and leaves them as they were.
TEST_F(AppModelTest, ANewSetNeverWritesOverFilesUnderItsPartNames) {
    writeFile(dir / "data.bin", randomBytes(2500));
    writeFile(dir / "data.zip.002", "the user's second file");
    writeFile(dir / "data.zip.003", "the user's third file");
    await(model.create({dir / "data.bin"}, request(dir / "data.zip", 1000)));
    ASSERT_EQ(user.toasts.size(), 1u);
    EXPECT_TRUE(user.toasts[0].text.startsWith("Created 3 parts · ")) << user.toasts[0].text.toStdString();
    EXPECT_EQ(user.toasts[0].url, dir / "data 2.zip.001");
    EXPECT_EQ(readFile(dir / "data.zip.002"), "the user's second file");
    EXPECT_EQ(readFile(dir / "data.zip.003"), "the user's third file");
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{"data 2.zip.001", "data 2.zip.002", "data 2.zip.003", "data.bin",
                                        "data.zip.002", "data.zip.003"}));
    TempDir joined; // the parts put together are the archive a peer reads
    writeFile(joined / "data.zip", readFile(dir / "data 2.zip.001") + readFile(dir / "data 2.zip.002") +
                                       readFile(dir / "data 2.zip.003"));
    if (hasTool("bsdtar")) {
        EXPECT_EQ(run("bsdtar -tf " + shellQuoted(joined / "data.zip")).output, "data.bin\n");
    }
}

// A split that runs out of space part-way: its parts go, and so does the whole archive it was cut from.
TEST_F(AppModelTest, AFailedSplitLeavesNoPartAndNoWholeArchive) {
    SmallFileSystem small("1m");
    if (!small.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    writeFile(dir / "big.bin", randomBytes(700 << 10)); // stored, the archive and its parts need 1.4 MB
    await(model.create({dir / "big.bin"}, request(small.path() / "big.zip", 100 << 10)));
    ASSERT_EQ(user.alerts.size(), 1u);
    EXPECT_EQ(user.alerts[0].title, "Error");
    EXPECT_TRUE(user.alerts[0].message.contains("No space left on device"))
        << user.alerts[0].message.toStdString();
    EXPECT_TRUE(user.toasts.empty());
    EXPECT_TRUE(namesIn(small.path()).empty()) << namesIn(small.path()).size() << " files left";
}

TEST_F(AppModelTest, AFailedCreateShowsOneAlertAndLeavesNoFile) {
    await(model.create({dir / "missing.txt"}, request(dir / "out.zip")));
    ASSERT_EQ(user.alerts.size(), 1u);
    EXPECT_EQ(user.alerts[0].title, "Error");
    EXPECT_TRUE(user.toasts.empty());
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST_F(AppModelTest, ACancelledCreateIsSilent) {
    writeFile(dir / "src/big.bin", randomBytes(64 << 20));
    user.cancelNextOperation();
    await(model.create({dir / "src"}, request(dir / "out.zip")));
    EXPECT_TRUE(user.alerts.empty());
    EXPECT_TRUE(user.toasts.empty());
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"src"});
}

// Where nothing can be granted, a refused write access says so instead of ending in silence.
TEST_F(AppModelTest, ARefusedWriteAccessNamesTheFolder) {
    writeFile(dir / "src/a.txt", "alpha");
    await(model.create({dir / "src"}, request("/sys/out.zip")));
    ASSERT_EQ(user.alerts.size(), 1u);
    EXPECT_EQ(user.alerts[0].title, "Can’t Save Here");
    EXPECT_TRUE(user.alerts[0].message.contains("“/sys”")) << user.alerts[0].message.toStdString();
    EXPECT_TRUE(user.operations.empty());
}

TEST_F(AppModelTest, ExtractReportsTheFilesAndRevealsOnlyWhenAsked) {
    writeArchive(dir / "one.zip", {Entry::file("one.txt", "1")});
    await(model.extract(dir / "one.zip", ExtractRequest{dir / "out", OverwriteMode::keepBoth, false}));
    EXPECT_EQ(readFile(dir / "out/one.txt"), "1");
    ASSERT_EQ(user.toasts.size(), 1u);
    EXPECT_EQ(user.toasts[0].text, "Extracted 1 files to out");
    EXPECT_EQ(user.toasts[0].url, dir / "out");
    EXPECT_TRUE(workspace.revealed.empty());
    EXPECT_TRUE(model.macSessions().isEmpty());
    EXPECT_TRUE(model.recents().items().isEmpty());

    await(model.extract(dir / "one.zip", ExtractRequest{dir / "out2", OverwriteMode::keepBoth, true}));
    EXPECT_EQ(workspace.revealed, std::vector<std::vector<fs::path>>{{dir / "out2"}});
}

// An extraction in which every entry was refused is not reported as a success.
TEST_F(AppModelTest, ExtractWithRefusedEntriesShowsTheWarnings) {
    writeArchive(dir / "evil.zip", {Entry::file("../escape.txt", "x")});
    await(model.extract(dir / "evil.zip", ExtractRequest{dir / "out", OverwriteMode::keepBoth, false}));
    EXPECT_TRUE(user.toasts.empty());
    ASSERT_EQ(user.alerts.size(), 1u);
    EXPECT_EQ(user.alerts[0].title, "Extracted with warnings");
    EXPECT_TRUE(user.alerts[0].message.startsWith("Extracted 0 files ("))
        << user.alerts[0].message.toStdString();
    EXPECT_FALSE(fs::exists(dir / "escape.txt"));
}

// Extract Archive… checks a multi-part set as opening does, before the Extract sheet: a later part
// stands for its set's first part, and a set with a part missing gets the alert of opening. So does an
// extraction asked for otherwise (from the recents), before anything is extracted.
TEST_F(AppModelTest, ExtractingASetChecksItsPartsFirst) {
    writeArchive(dir / "multi.zip", {Entry::file("multi.bin", randomBytes(3000)), Entry::file("b.txt", "b")});
    splitByHand(dir / "multi.zip", 1500);
    fs::remove(dir / "multi.zip");
    ASSERT_TRUE(fs::exists(dir / "multi.zip.003"));
    panel.answer(std::vector<fs::path>{dir / "multi.zip.003"});
    model.showExtractPanel();
    EXPECT_EQ(model.pendingExtract(), dir / "multi.zip.001");
    model.setPendingExtract(std::nullopt);

    fs::remove(dir / "multi.zip.002");
    const QString missing =
        "multi.zip.002 wasn’t found. Put all parts of multi.zip in the same folder, then open the first one.";
    panel.answer(std::vector<fs::path>{dir / "multi.zip.001"});
    model.showExtractPanel();
    EXPECT_FALSE(model.pendingExtract());
    ASSERT_EQ(user.alerts.size(), 1u);
    EXPECT_EQ(user.alerts[0].title, "Missing Parts");
    EXPECT_EQ(user.alerts[0].message, missing);
    ASSERT_TRUE(runUntil([&] { return !model.bus().alert(); }).satisfied); // dismissed

    await(model.extract(dir / "multi.zip.001", ExtractRequest{dir / "out", OverwriteMode::keepBoth, false}));
    ASSERT_EQ(user.alerts.size(), 2u);
    EXPECT_EQ(user.alerts[1].message, missing);
    EXPECT_TRUE(user.operations.empty());
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST_F(AppModelTest, TheFilePanelsOpenOrAskForTheExtractSheet) {
    writeArchive(dir / "a.zip", {Entry::file("a.txt", "alpha")});
    model.showOpenPanel();    // cancelled
    model.showExtractPanel(); // cancelled
    EXPECT_TRUE(model.macSessions().isEmpty());
    EXPECT_FALSE(model.pendingExtract());

    panel.answer(std::vector<fs::path>{dir / "a.zip"});
    model.showExtractPanel();
    EXPECT_EQ(model.pendingExtract(), dir / "a.zip");
    EXPECT_TRUE(model.macSessions().isEmpty());
    panel.answer(std::vector<fs::path>{dir / "a.zip"});
    model.showOpenPanel();
    ASSERT_EQ(model.macSessions().size(), 1);
    ASSERT_EQ(panel.shown().size(), 4u);
    EXPECT_EQ(panel.shown()[0].title, "Open Archive");
    EXPECT_EQ(panel.shown()[1].title, "Choose an archive to extract");
    EXPECT_FALSE(panel.shown()[0].canChooseDirectories);
    EXPECT_FALSE(panel.shown()[0].allowsMultipleSelection);
}
