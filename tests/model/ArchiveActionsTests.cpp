#include "AppModel.h"
#include "ArchiveActions.h"
#include "BusScript.h"
#include "ByteFormatter.h"
#include "ExtractReport.h"
#include "RecordingWorkspace.h"
#include "RevealInFileManager.h"
#include "TestLoop.h"
#include "TempRoot.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <algorithm>

using namespace modeltest;
using namespace testloop;
using namespace testsupport;

namespace {

class ArchiveActionsTest : public testing::Test {
protected:
    void SetUp() override {
        // The settings outlive each test within the program: start every test with no recents.
        model.recents().setItems({});
        model.recents().save();
    }

    // Opens `archive` in the model, loads it and makes the window's actions for it.
    std::unique_ptr<ArchiveActions> window(const fs::path& archive) {
        model.open(archive);
        const auto session = model.macSessions().back();
        await(session->load());
        return std::make_unique<ArchiveActions>(session, model);
    }

    static NodeRef node(const ArchiveActions& actions, std::string_view path) {
        const auto& root = actions.session()->root();
        return nodeRef(root, root->find(path));
    }

    static std::vector<std::string> pathsIn(const fs::path& archive) {
        std::vector<std::string> paths;
        for (const Entry& entry : readArchive(archive))
            paths.push_back(entry.path);
        std::ranges::sort(paths);
        return paths;
    }

    static QString bytes(int64_t count) { return Platform::byteFormatter().string(count); }

    TempDir dir;
    AppModel model;
    BusScript user{model.bus()};
    RecordingWorkspace workspace;
};

} // namespace

TEST_F(ArchiveActionsTest, ReportShowsAToastOrTheWarningsAndRevealsWhenAsked) {
    writeArchive(dir / "a.zip", {Entry::file("a.txt", "alpha")});
    const auto actions = window(dir / "a.zip");
    ExtractResult three{3, 0, 1500, 1, {dir / "x", dir / "y"}, {}};
    reportExtraction(actions->session()->bus(), three, dir / "dest", false);
    ASSERT_EQ(user.toasts.size(), 1u);
    EXPECT_EQ(user.toasts[0].text, "Extracted 3 files (" + bytes(1500) + "), skipped 1");
    EXPECT_EQ(user.toasts[0].url, dir / "dest");

    ExtractResult one{1, 0, 5, 0, {dir / "only.txt"}, {}};
    reportExtraction(actions->session()->bus(), one, dir / "dest", true);
    EXPECT_EQ(user.toasts[1].text, "Extracted 1 file (" + bytes(5) + ")");
    EXPECT_EQ(user.toasts[1].url, dir / "only.txt");
    EXPECT_EQ(workspace.revealed, std::vector<std::vector<fs::path>>{{dir / "only.txt"}});

    ExtractResult warned{0, 0, 0, 0, {}, {}};
    for (int i = 1; i <= 25; ++i)
        warned.warnings.push_back("warning " + std::to_string(i));
    reportExtraction(actions->session()->bus(), warned, dir / "dest", true);
    EXPECT_EQ(user.toasts.size(), 2u);
    ASSERT_EQ(user.alerts.size(), 1u);
    EXPECT_EQ(user.alerts[0].title, "Extracted with warnings");
    const QStringList lines = user.alerts[0].message.split('\n');
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines[0], "Extracted 0 files (" + bytes(0) + ")");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[21], "warning 20");
    EXPECT_EQ(workspace.revealed.back(), std::vector<fs::path>{dir / "dest"});
}

// A warning about a path of thousands of characters is shortened in its middle: its start and its
// reason stay, and the alert stays readable.
TEST_F(ArchiveActionsTest, AWarningsLongPathIsShortenedInTheMiddle) {
    const std::string path = "top/" + std::string(7000, 'd') + "/é€😀/file.txt";
    const std::string reason = ": the name is too long for this disk";
    ExtractResult warned{0, 0, 0, 0, {}, {path + reason, "short.txt: refused"}};
    reportExtraction(model.bus(), warned, dir / "dest", false);
    ASSERT_EQ(user.alerts.size(), 1u);
    const QStringList lines = user.alerts[0].message.split('\n');
    ASSERT_EQ(lines.size(), 4);
    const QString shown = lines[2];
    EXPECT_LE(shown.size(), 160);
    EXPECT_TRUE(shown.startsWith("top/ddd")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("…"));
    EXPECT_TRUE(shown.endsWith(QString::fromStdString("😀/file.txt" + reason))) << shown.toStdString();
    EXPECT_EQ(lines[3], "short.txt: refused");
}

// On a desktop that shows nothing, a reveal says so in a toast (without "Show", which would fail
// again) instead of doing nothing; after an extraction, that toast still says what was extracted.
TEST_F(ArchiveActionsTest, ARevealTheDesktopCannotShowIsToldInAToastWithTheResult) {
    workspace.failing = true;
    UIBus& bus = model.bus();
    const std::pair<ExtractResult, QString> cases[] = {
        {ExtractResult{1, 0, 5, 0, {dir / "only.txt"}, {}},
         "Extracted 1 file (" + bytes(5) + "). Couldn’t show it in the file manager."},
        {ExtractResult{3, 0, 63, 0, {dir / "x", dir / "y", dir / "z"}, {}},
         "Extracted 3 files (" + bytes(63) + "). Couldn’t show them in the file manager."},
    };
    for (const auto& [result, text] : cases) {
        SCOPED_TRACE(text.toStdString());
        user.toasts.clear();
        reportExtraction(bus, result, dir / "dest", true);
        ASSERT_TRUE(runUntil([&] { return user.toasts.size() == 2; }).satisfied);
        EXPECT_EQ(user.toasts[1].text, text);
        EXPECT_FALSE(user.toasts[1].url);
        EXPECT_TRUE(user.toasts[1].isProblem);
        EXPECT_FALSE(user.toasts[0].isProblem) << "the extraction itself went well";
    }

    // The warnings' alert says what was extracted; the toast says only what failed.
    user.toasts.clear();
    reportExtraction(bus, ExtractResult{0, 0, 0, 0, {dir / "only.txt"}, {"../x: refused"}}, dir / "dest", true);
    ASSERT_TRUE(runUntil([&] { return user.toasts.size() == 1; }).satisfied);
    EXPECT_EQ(user.toasts[0].text, "Couldn’t show “only.txt” in the file manager.");

    user.toasts.clear();
    revealInFileManager(bus, {dir / "a.zip"});
    ASSERT_TRUE(runUntil([&] { return user.toasts.size() == 1; }).satisfied);
    EXPECT_EQ(user.toasts[0].text, "Couldn’t show “a.zip” in the file manager.");

    workspace.failing = false;
    revealInFileManager(bus, {dir / "a.zip"});
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(user.toasts.size(), 1u) << "a reveal that worked says nothing";
}

// A single top folder whose name is free lands beside the archive; otherwise a new folder named after
// the archive, made unique.
TEST_F(ArchiveActionsTest, ExtractHereChoosesItsDestinationBesideTheArchive) {
    writeArchive(dir / "photos.zip", {Entry::dir("Photos"), Entry::file("Photos/1.jpg", "jpeg")});
    const auto photos = window(dir / "photos.zip");
    await(photos->extractHere());
    EXPECT_EQ(readFile(dir / "Photos/1.jpg"), "jpeg");
    await(photos->extractHere());
    EXPECT_EQ(readFile(dir / "photos/Photos/1.jpg"), "jpeg");
    await(photos->extractHere());
    EXPECT_EQ(readFile(dir / "photos 2/Photos/1.jpg"), "jpeg");

    writeArchive(dir / "single.tar.gz", {Entry::file("note.txt", "n")}, spec("pax", "gzip"));
    const auto single = window(dir / "single.tar.gz");
    await(single->extractHere());
    EXPECT_EQ(readFile(dir / "single/note.txt"), "n");
    EXPECT_EQ(user.toasts.back().url, dir / "single/note.txt");
}

// An extraction that extracts nothing (it failed, its password prompt was cancelled, or every entry was
// refused) takes away the folder it made: Extract Here, the Extract sheet, the home window's extraction. A
// folder that was there before stays.
TEST_F(ArchiveActionsTest, AnExtractionThatExtractsNothingLeavesNoFolderBehind) {
    enum class Flow { extractHere, extractSheet, homeWindow };
    enum class Fixture { locked, lockedTopFolder, damaged, refused };
    struct Row {
        const char* name;
        Flow flow;
        Fixture fixture;
        std::vector<std::optional<QString>> answers;
        const char* destination = ""; // the folder the sheet or the home window chose
        bool destinationExists = false;
        const char* alert = nullptr; // the alert's title, when one is expected
    };
    const Row rows[] = {
        {"Extract Here, damaged data", Flow::extractHere, Fixture::damaged, {}, "", false, "Error"},
        {"Extract Here, prompt cancelled", Flow::extractHere, Fixture::locked, {std::nullopt}},
        {"Extract Here of a single top folder, prompt cancelled",
         Flow::extractHere,
         Fixture::lockedTopFolder,
         {std::nullopt}},
        {"Extract Here, every entry refused",
         Flow::extractHere,
         Fixture::refused,
         {},
         "",
         false,
         "Extracted with warnings"},
        {"Extract sheet, wrong password then Cancel",
         Flow::extractSheet,
         Fixture::locked,
         {"wrong", std::nullopt},
         "chosen/out"},
        {"Extract sheet, damaged data", Flow::extractSheet, Fixture::damaged, {}, "out", false, "Error"},
        {"Extract sheet into a folder that was there",
         Flow::extractSheet,
         Fixture::locked,
         {std::nullopt},
         "existing",
         true},
        {"home window, prompt cancelled", Flow::homeWindow, Fixture::locked, {std::nullopt}, "chosen/out"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TempDir folder;
        fs::path archive = folder / "archive.zip";
        switch (row.fixture) {
        case Fixture::locked:
            writeArchive(archive, {Entry::file("a.txt", "alpha"), Entry::file("b.txt", "beta")},
                         spec("zip", "", "zip:encryption=aes256", "pw"));
            break;
        case Fixture::lockedTopFolder:
            writeArchive(archive, {Entry::dir("Photos"), Entry::file("Photos/1.jpg", "jpeg")},
                         spec("zip", "", "zip:encryption=aes256", "pw"));
            break;
        case Fixture::damaged: {
            writeArchive(archive, {Entry::file("a.txt", "data that will not match its checksum")},
                         spec("zip", "", "zip:compression=store"));
            std::string bytes = readFile(archive);
            bytes[bytes.find("data that")] = 'D';
            writeFile(archive, bytes);
            break;
        }
        case Fixture::refused:
            archive = folder / "archive.tar";
            writeArchive(archive, {Entry::file("../escape.txt", "x")}, spec("pax"));
            break;
        }
        if (row.destinationExists)
            fs::create_directories(folder / row.destination);
        const auto before = sortedNamesIn(folder.path());
        for (const auto& answer : row.answers)
            user.answerPassword(answer);
        user.alerts.clear();

        const auto actions = window(archive);
        const fs::path destination = folder / row.destination;
        switch (row.flow) {
        case Flow::extractHere:
            await(actions->extractHere());
            break;
        case Flow::extractSheet:
            EXPECT_FALSE(
                await(actions->session()->extract(destination, std::nullopt, "", OverwriteMode::keepBoth)));
            break;
        case Flow::homeWindow:
            await(model.extract(archive, ExtractRequest{destination, OverwriteMode::keepBoth, false}));
            break;
        }
        EXPECT_EQ(sortedNamesIn(folder.path()), before);
        ASSERT_EQ(user.alerts.size(), row.alert ? 1u : 0u);
        if (row.alert) {
            EXPECT_EQ(user.alerts[0].title, row.alert);
        }
        EXPECT_TRUE(user.toasts.empty());
    }
}

// A name that cannot be an entry's is refused with the reason, and the archive stays as it was;
// Cancel and an unchanged name do nothing and say nothing.
TEST_F(ArchiveActionsTest, RenameAndNewFolderRefuseWhatIsNotANameAndTakenNames) {
    writeArchive(dir / "a.zip", {Entry::file("docs/a.txt", "alpha"), Entry::file("docs/b.txt", "beta")});
    const auto before = readFile(dir / "a.zip");
    const auto actions = window(dir / "a.zip");
    const std::pair<QString, QString> badNames[] = {
        {"x/y", "A name can’t contain “/”."},
        {"/", "A name can’t contain “/”."},
        {"x\\y", "A name can’t contain “\\”."},
        {"..", "A name can’t be “..”."},
        {".", "A name can’t be “.”."},
        {"", "Enter a name."},
        {"   ", "Enter a name."},
        {QString(256, 'n'), "That name is too long."},
        {QString(128, QChar(0x00E9)), "That name is too long."}, // 256 bytes of UTF-8
    };
    for (const auto& [answer, message] : badNames) {
        for (const bool renaming : {true, false}) {
            SCOPED_TRACE(answer.toStdString() + (renaming ? " (rename)" : " (new folder)"));
            user.alerts.clear();
            user.answerText(answer);
            if (renaming)
                await(actions->rename(node(*actions, "docs/a.txt")));
            else
                await(actions->newFolder("docs"));
            ASSERT_EQ(user.alerts.size(), 1u);
            EXPECT_EQ(user.alerts[0].title, "Invalid Name");
            EXPECT_EQ(user.alerts[0].message, message);
        }
    }
    user.alerts.clear();
    user.answerText(std::nullopt); // Cancel
    await(actions->rename(node(*actions, "docs/a.txt")));
    user.answerText(std::nullopt);
    await(actions->newFolder("docs"));
    user.answerText(QString("a.txt")); // unchanged
    await(actions->rename(node(*actions, "docs/a.txt")));
    EXPECT_TRUE(user.alerts.empty());
    EXPECT_TRUE(user.operations.empty());
    EXPECT_EQ(readFile(dir / "a.zip"), before);
    EXPECT_EQ(user.textPrompts[0].title, "Rename");
    EXPECT_EQ(user.textPrompts[0].initial, "a.txt");
    EXPECT_EQ(user.textPrompts[0].action, "Rename");
    EXPECT_EQ(user.textPrompts[1].title, "New Folder");
    EXPECT_EQ(user.textPrompts[1].initial, "New Folder");
    EXPECT_EQ(user.textPrompts[1].action, "Create");

    user.answerText(QString("b.txt"));
    await(actions->rename(node(*actions, "docs/a.txt")));
    user.answerText(QString("docs"));
    await(actions->newFolder(""));
    ASSERT_EQ(user.alerts.size(), 2u);
    EXPECT_EQ(user.alerts[0].title, "Name Taken");
    EXPECT_EQ(user.alerts[0].message, "“b.txt” already exists here.");
    EXPECT_EQ(user.alerts[1].message, "“docs” already exists here.");
    EXPECT_EQ(readFile(dir / "a.zip"), before);

    const QString longestName(255, 'n');
    user.answerText(longestName);
    await(actions->newFolder("docs"));
    EXPECT_EQ(user.alerts.size(), 2u);
    EXPECT_TRUE(std::ranges::count(pathsIn(dir / "a.zip"), "docs/" + longestName.toStdString() + "/"));
}

TEST_F(ArchiveActionsTest, EditsRewriteTheArchive) {
    writeArchive(dir / "a.zip", {Entry::file("docs/a.txt", "alpha"), Entry::file("b.txt", "beta"),
                                 Entry::file("c.txt", "gamma")});
    writeFile(dir / "add1.txt", "1");
    writeFile(dir / "add2.txt", "2");
    writeFile(dir / "add3.txt", "3");
    const auto actions = window(dir / "a.zip");

    user.answerText(QString("renamed.txt"));
    await(actions->rename(node(*actions, "docs/a.txt")));
    user.answerText(QString("fresh"));
    await(actions->newFolder("docs"));
    await(actions->deleteNodes({node(*actions, "b.txt"), node(*actions, "c.txt")}));
    await(actions->add({dir / "add1.txt"}, "docs"));
    await(actions->add({dir / "add2.txt", dir / "add3.txt", dir / "add1.txt"}, ""));
    await(actions->deleteNodes({}));

    EXPECT_EQ(user.operations, (std::vector<QString>{"Renaming", "Creating folder", "Deleting",
                                                     "Adding 1 item", "Adding 3 items"}));
    ASSERT_EQ(user.toasts.size(), 2u);
    EXPECT_EQ(user.toasts[0].text, "Added 1 item");
    EXPECT_EQ(user.toasts[1].text, "Added 3 items");
    EXPECT_FALSE(user.toasts[0].url);
    EXPECT_EQ(pathsIn(dir / "a.zip"),
              (std::vector<std::string>{"add1.txt", "add2.txt", "add3.txt", "docs/", "docs/add1.txt",
                                        "docs/fresh/", "docs/renamed.txt"}));
    EXPECT_EQ(actions->session()->revision(), 6);
}

// An archive file without write permission (mode 0444) in a folder its user may write: every edit is
// refused with "Read-only file" before any overlay, and the file keeps its bytes. Once its user may
// write it and it is loaded again, it can be edited.
TEST_F(ArchiveActionsTest, AWriteProtectedArchiveRefusesEveryEdit) {
    writeArchive(dir / "a.zip", {Entry::file("a.txt", "alpha"), Entry::file("b.txt", "beta")});
    writeFile(dir / "add.txt", "added");
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(dir / "a.zip", readOnly);
    const std::string before = readFile(dir / "a.zip");
    const auto actions = window(dir / "a.zip");
    const auto& session = actions->session();
    EXPECT_TRUE(session->isReadOnlyFile());
    EXPECT_FALSE(session->canEdit());

    const NodeRef a = node(*actions, "a.txt");
    await(actions->deleteNodes({a}));
    user.answerText(QString("renamed.txt"));
    await(actions->rename(a));
    user.answerText(QString("fresh"));
    await(actions->newFolder(""));
    await(actions->add({dir / "add.txt"}, ""));
    ASSERT_EQ(user.alerts.size(), 4u);
    for (const UIBus::AlertInfo& alert : user.alerts) {
        EXPECT_EQ(alert.title, "Read-only file");
        EXPECT_EQ(alert.message, "You don’t have permission to change “a.zip”. It can be opened and "
                                 "extracted, but not modified.");
    }
    EXPECT_TRUE(user.operations.empty());
    EXPECT_TRUE(user.toasts.empty());
    EXPECT_EQ(readFile(dir / "a.zip"), before);
    EXPECT_EQ(fs::status(dir / "a.zip").permissions(), readOnly);

    fs::permissions(dir / "a.zip", fs::perms::owner_write, fs::perm_options::add);
    await(session->load());
    EXPECT_FALSE(session->isReadOnlyFile());
    EXPECT_TRUE(session->canEdit());
    await(actions->deleteNodes({node(*actions, "a.txt")}));
    EXPECT_EQ(pathsIn(dir / "a.zip"), std::vector<std::string>{"b.txt"});
    EXPECT_EQ(user.alerts.size(), 4u);
}

// Quick Look: a nested archive opens as a new session named after its parent; a file goes to the
// preview; a folder is ignored.
TEST_F(ArchiveActionsTest, OpenPreviewsAFileOrOpensANestedArchive) {
    writeArchive(dir / "inner.zip", {Entry::file("deep.txt", "deep")});
    writeArchive(dir / "outer.zip", {Entry::file("inner.zip", readFile(dir / "inner.zip")),
                                     Entry::file("docs/readme.txt", "read me")});
    const auto actions = window(dir / "outer.zip");

    await(actions->open(node(*actions, "docs")));
    EXPECT_FALSE(actions->previewURL());

    await(actions->open(node(*actions, "docs/readme.txt")));
    ASSERT_TRUE(actions->previewURL());
    EXPECT_EQ(readFile(*actions->previewURL()), "read me");
    EXPECT_EQ(actions->previewItems(), std::vector<fs::path>{*actions->previewURL()});

    await(actions->open(node(*actions, "inner.zip")));
    ASSERT_EQ(model.macSessions().size(), 2);
    const auto nested = model.macSessions().back();
    EXPECT_EQ(nested->displayName(), "outer.zip › inner.zip");
    await(nested->load());
    EXPECT_FALSE(nested->canEdit());
    EXPECT_EQ(model.recents().items().size(), 1) << "a nested archive is never recorded";

    await(actions->openWithDefaultApp(node(*actions, "docs")));
    ASSERT_EQ(workspace.opened.size(), 1u);
    EXPECT_EQ(readFile(workspace.opened[0] / "readme.txt"), "read me");
    EXPECT_TRUE(user.toasts.empty()) << "an opening that worked says nothing";
}

// A desktop with no application for the file: the hand-off fails, and a toast says so.
TEST_F(ArchiveActionsTest, OpenWithDefaultAppThatOpensNothingSaysSo) {
    writeArchive(dir / "a.zip", {Entry::file("docs/readme.txt", "read me")});
    const auto actions = window(dir / "a.zip");
    workspace.failing = true;
    await(actions->openWithDefaultApp(node(*actions, "docs/readme.txt")));
    ASSERT_TRUE(runUntil([&] { return !user.toasts.empty(); }).satisfied);
    EXPECT_EQ(user.toasts.back().text, "Couldn’t open “readme.txt” with the default app.");
    EXPECT_TRUE(user.toasts.back().isProblem);
    EXPECT_FALSE(user.toasts.back().url);
}

// Every opening of a nested archive makes a copy of its own, and closing its session takes it away.
TEST_F(ArchiveActionsTest, ANestedArchiveOpenedTwiceLeavesNoCopyOnceClosed) {
    writeArchive(dir / "inner.zip", {Entry::file("deep.txt", "deep")});
    writeArchive(dir / "outer.zip", {Entry::file("inner.zip", readFile(dir / "inner.zip"))});
    const auto actions = window(dir / "outer.zip");
    std::vector<fs::path> copies;
    for (int opening = 0; opening < 2; ++opening) {
        await(actions->open(node(*actions, "inner.zip")));
        const auto nested = model.macSessions().back();
        await(nested->load());
        EXPECT_TRUE(nested->listing());
        copies.push_back(nested->url());
    }
    ASSERT_EQ(model.macSessions().size(), 3);
    EXPECT_NE(copies[0].parent_path(), copies[1].parent_path());
    model.closeSession();
    model.closeSession();
    QThreadPool::globalInstance()->waitForDone();
    for (const fs::path& copy : copies) {
        EXPECT_TRUE(copy.parent_path().parent_path() == tempRoot()) << copy;
        EXPECT_FALSE(fs::exists(copy.parent_path())) << copy;
    }
    EXPECT_TRUE(fs::exists(dir / "outer.zip"));
}

// A drag cannot wait for a prompt: the password is asked for first, as opening an entry does, checked
// on one small encrypted entry whose copy goes again, and kept for the next drag.
TEST_F(ArchiveActionsTest, DraggingEncryptedEntriesAsksForThePasswordFirst) {
    writeArchive(dir / "plain.zip", {Entry::file("a.txt", "alpha")});
    const auto plain = window(dir / "plain.zip");
    EXPECT_FALSE(plain->dragNeedsPassword({node(*plain, "a.txt")}));

    writeArchive(dir / "locked.zip",
                 {Entry::file("docs/big.txt", std::string(1 << 20, 'b')), Entry::file("docs/small.txt", "s"),
                  Entry::file("secret.txt", "hidden")},
                 spec("zip", "", "zip:encryption=aes256", "pw"));
    const auto actions = window(dir / "locked.zip"); // listed from the central directory, no password
    const NodeRefs docs{node(*actions, "docs")};
    ASSERT_TRUE(actions->dragNeedsPassword(docs));
    const auto foldersBefore = std::distance(fs::directory_iterator(tempRoot()), fs::directory_iterator());

    user.answerPassword(std::nullopt);
    await(actions->askPasswordForDrag(docs));
    EXPECT_TRUE(user.toasts.empty()) << "a cancelled prompt says nothing";
    EXPECT_TRUE(actions->dragNeedsPassword(docs));

    user.answerPassword("wrong");
    user.answerPassword("pw");
    await(actions->askPasswordForDrag(docs));
    ASSERT_EQ(user.passwordPrompts.size(), 3u);
    EXPECT_TRUE(user.passwordPrompts[2].wrong);
    EXPECT_EQ(actions->session()->password(), std::optional<std::string>("pw"));
    ASSERT_EQ(user.toasts.size(), 1u);
    EXPECT_EQ(user.toasts[0].text, "Password accepted. Drag “docs” again.");
    EXPECT_FALSE(actions->dragNeedsPassword(docs));
    EXPECT_FALSE(actions->dragNeedsPassword({node(*actions, "secret.txt")}));
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(std::distance(fs::directory_iterator(tempRoot()), fs::directory_iterator()), foldersBefore)
        << "the copy that checked the password is gone";
}

TEST_F(ArchiveActionsTest, TestShowsItsSheetAndConvertSavesAndOpens) {
    writeArchive(dir / "a.zip", {Entry::file("a.txt", "alpha")});
    const auto actions = window(dir / "a.zip");
    await(actions->test());
    ASSERT_TRUE(actions->testSheet());
    EXPECT_EQ(actions->testSheet()->result.files, 1);
    const QUuid firstTest = actions->testSheet()->id;
    await(actions->test());
    EXPECT_NE(actions->testSheet()->id, firstTest);

    CreateRequest request;
    request.outURL = dir / "a.tar.gz";
    request.spec.format = OutFormat::tarGz;
    request.openAfter = true;
    request.splitSize = 1; // not used by a conversion
    await(actions->convert(request));
    ASSERT_EQ(user.toasts.size(), 1u);
    EXPECT_EQ(user.toasts[0].text, "Saved a.tar.gz (" + bytes(fs::file_size(dir / "a.tar.gz")) + ")");
    EXPECT_EQ(user.toasts[0].url, dir / "a.tar.gz");
    EXPECT_EQ(model.macSessions().back()->url(), dir / "a.tar.gz");

    // The name is taken by now: the conversion lands beside it, and the toast and the session say where.
    await(actions->convert(request));
    ASSERT_EQ(user.toasts.size(), 2u);
    EXPECT_EQ(user.toasts[1].text, "Saved a 2.tar.gz (" + bytes(fs::file_size(dir / "a 2.tar.gz")) + ")");
    EXPECT_EQ(user.toasts[1].url, dir / "a 2.tar.gz");
    EXPECT_EQ(model.macSessions().back()->url(), dir / "a 2.tar.gz");
}

// A window closed while its command runs: the command ends without touching the freed actions, and
// the session it used is closed with it.
TEST_F(ArchiveActionsTest, AWindowClosedDuringACommandIsNotTouched) {
    writeArchive(dir / "big.zip", {Entry::file("big.bin", randomBytes(48 << 20))},
                 spec("zip", "", "zip:compression=store"));
    auto actions = window(dir / "big.zip");
    auto testing = follow(actions->test());
    actions.reset();
    model.closeSession();
    ASSERT_TRUE(runUntilDone(testing, std::chrono::seconds(30)).satisfied);
    EXPECT_TRUE(user.alerts.empty());
}
