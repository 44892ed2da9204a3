// The archive window's commands: enabling by format and selection, the context menus, extraction
// requests, drops and the primary action, over real archives.

#include "ArchiveActions.h"
#include "ArchiveSessionFixture.h"
#include "PasswordPromptAnswer.h"
#include "RecordingWorkspace.h"
#include "TempRoot.h"
#include "UiTestSupport.h"
#include "archive/ArchiveBrowser.h"
#include "archive/ArchiveCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

namespace {

namespace fs = std::filesystem;
using testloop::runUntil;
using testsupport::Entry;

// The folders docs and docs/img come from the file paths, without entries of their own. The root
// therefore shows three rows: docs, one.txt and two.txt.
const std::vector<Entry> sampleEntries = {
    Entry::file("docs/readme.txt", "read me"),
    Entry::file("docs/img/a.png", "a"),
    Entry::file("docs/img/b.png", "b"),
    Entry::file("one.txt", "1"),
    Entry::file("two.txt", "2"),
};

// The menu's entries as the user reads them; "-" for a separator.
std::vector<QString> entries(const QMenu& menu) {
    std::vector<QString> texts;
    for (const QAction* action : menu.actions()) {
        // Hidden actions are skipped, so a command that was made invisible and one that was never
        // added look the same to the tests.
        if (action->isVisible())
            texts.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

// A window's commands without the window.
struct Commands {
    // Actions and browser share one session, so a change made through the commands shows up in the
    // browser's rows.
    explicit Commands(uitest::ArchiveFixture& fixture, std::shared_ptr<ArchiveSession> session)
        : actions(session, fixture.model()), browser(session), commands(browser, actions) {}

    // The path must be in the listing, as find returns nullptr for one that is not. The reference
    // is built from the root together with the node found below it.
    NodeRef node(std::string_view path) const {
        const auto& root = browser.session()->root();
        return nodeRef(root, root->find(path));
    }
    // Fills a temporary menu the way a right click on these nodes would, and copies the texts out
    // before the menu is destroyed. An empty list stands for a click beside the rows.
    std::vector<QString> contextMenu(const NodeRefs& nodes) {
        QMenu menu;
        commands.fillContextMenu(menu, nodes);
        return entries(menu);
    }

    // The order of these members matters: they are constructed from top to bottom, and commands
    // takes the other two. It is also destroyed before them.
    ArchiveActions actions;
    ArchiveBrowser browser;
    ArchiveCommands commands;
};

class ArchiveCommandsTest : public testing::Test {
protected:
    // Must stay the first member, since the initializers of the two sessions below write and load
    // their archives through it.
    uitest::ArchiveFixture fixture;
    std::shared_ptr<ArchiveSession> zip = fixture.loaded(fixture.write("sample.zip", sampleEntries));
    // Holds the same entries as the zip, so a difference between the two in a test comes from the
    // format and not from the content.
    std::shared_ptr<ArchiveSession> readOnly =
        fixture.loaded(fixture.write("sample.cpio", sampleEntries, testsupport::spec("cpio")));
};

TEST_F(ArchiveCommandsTest, EnablingFollowsTheSelectionAndTheFormat) {
    Commands window(fixture, zip);
    ArchiveCommands& commands = window.commands;
    // Reads the live state on every call, so the same helper can be used again after each change
    // of selection or folder.
    const auto enabled = [&] {
        return std::vector<bool>{commands.add()->isEnabled(),
                                 commands.quickLook()->isEnabled(),
                                 commands.deleteSelection()->isEnabled(),
                                 commands.newFolder()->isEnabled(),
                                 commands.rename()->isEnabled(),
                                 commands.enclosingFolder()->isEnabled()};
    };
    //                                  add   look   delete newFolder rename  up
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, true, false, false}));
    // A single folder can be deleted and renamed, but Quick Look needs a file.
    window.browser.setSelection({"docs"});
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, true, true, true, false}));
    window.browser.setSelection({"one.txt"});
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true, true, false}));
    // Two rows can be deleted together, while Quick Look and Rename need exactly one.
    window.browser.setSelection({"one.txt", "two.txt"});
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, true, true, false, false}));
    // Opening a folder clears the selection, which switches Delete and Rename off again. Going up
    // becomes possible because the browser has left the root.
    window.browser.open("docs");
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, true, false, true}));
    // Checked with nothing selected: these commands concern the archive as a whole or the window
    // and do not wait for a row.
    for (QAction* always : {commands.extractTo(), commands.test(), commands.convert(), commands.info(),
                            commands.shareArchive(), commands.close()})
        EXPECT_TRUE(always->isEnabled()) << always->text().toStdString();
    EXPECT_TRUE(commands.extractHere()->isVisible());
    EXPECT_TRUE(commands.showInFileManager()->isVisible());

    Commands other(fixture, readOnly);
    // A single file is selected, which in the zip enables all five of these commands. Here the
    // format leaves Quick Look alone.
    other.browser.setSelection({"one.txt"});
    EXPECT_EQ(
        std::vector<bool>({other.commands.add()->isEnabled(), other.commands.quickLook()->isEnabled(),
                           other.commands.deleteSelection()->isEnabled(),
                           other.commands.newFolder()->isEnabled(), other.commands.rename()->isEnabled()}),
        (std::vector<bool>{false, true, false, false, false}));
}

// What the commands offer in each state of the archive, with one file selected: while an operation
// of the archive runs, closing would cancel it; while an edit is under way a second change would find
// the archive locked; a multi-part set and a file its user may not write are never rewritten; an archive that
// could not be listed can neither be extracted, tested nor converted.
TEST_F(ArchiveCommandsTest, EnablingFollowsTheStateOfTheArchive) {
    const auto sample = [&](const std::string& name) { return fixture.write(name, sampleEntries); };
    // Gives a session whose load has failed. The wait for the load error matters: before it
    // arrives the session would be merely not loaded yet, which is another state.
    const auto unreadable = [&] {
        auto session = fixture.session(fixture.writeUnreadableZip());
        [[maybe_unused]] auto loading = session->load();
        EXPECT_TRUE(runUntil([&] { return session->loadError().has_value(); }).satisfied);
        return session;
    };
    const fs::path destination = fixture.folder() / "out";
    // One state of an archive: how to get a session, how to bring it into the state, and what the
    // commands offer there. The session is a function so that its archive is created when its turn
    // comes.
    struct Case {
        std::string name;
        std::function<std::shared_ptr<ArchiveSession>()> session;
        std::function<void(ArchiveSession&)> start; // puts the archive into the state; may be empty
        std::vector<bool> enabled;
        // Tells a passing block from a lasting one: whether Add is enabled after any operation or
        // edit has ended. A busy zip becomes editable again, a multi-part set does not.
        bool editableOnceEnded;
    };
    const std::vector<Case> cases = {
        // enabled: close, add, extract, extract here, test, convert, delete, new folder, rename
        {"idle",
         [&] { return fixture.loaded(sample("idle.zip")); },
         {},
         {true, true, true, true, true, true, true, true, true},
         true},
        {"extracting",
         [&] { return fixture.loaded(sample("busy.zip")); },
         [&](ArchiveSession& session) {
             // An extraction blocks Close and the changes, but further extractions, tests and
             // conversions may still be started beside it.
             [[maybe_unused]] auto extracting =
                 session.extract(destination, std::nullopt, "", OverwriteMode::keepBoth);
         },
         {false, false, true, true, true, true, false, false, false},
         true},
        {"edit check asking for the password",
         [&] {
             return fixture.loaded(fixture.write(
                 "locked.zip", sampleEntries, testsupport::spec("zip", "", "zip:encryption=aes256", "pw")));
         },
         [&](ArchiveSession& session) {
             // The edit has not started rewriting and still waits for a password. The archive
             // already refuses other changes, yet Close stays enabled, unlike during the
             // extraction above.
             [[maybe_unused]] auto editing =
                 session.modify(QStringLiteral("Deleting"), {"two.txt"}, {}, {}, "", {});
         },
         {true, false, true, true, true, true, false, false, false},
         true},
        {"multi-part set",
         [&] { return fixture.loaded(testsupport::splitByHand(sample("split.zip"), 200).front()); },
         {},
         {true, false, true, true, true, true, false, false, false},
         false},
        {"write-protected file",
         [&] {
             const fs::path file = sample("locked.zip");
             // Replaces the permissions as a whole, which leaves nobody the right to write. This
             // is done before loading, so that the session meets the file in this state.
             fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return fixture.loaded(file);
         },
         {},
         {true, false, true, true, true, true, false, false, false},
         false},
        {"listing failed",
         unreadable,
         {},
         {true, false, false, false, false, false, false, false, false},
         false},
    };
    for (const Case& testCase : cases) {
        const auto session = testCase.session();
        // The window is built before the state is entered, so its commands have to follow a change
        // in the session and not merely read the state at the start.
        Commands window(fixture, session);
        window.browser.setSelection({"one.txt"});
        // Calling an empty std::function throws, so cases that need no preparation are skipped
        // here.
        if (testCase.start)
            testCase.start(*session);
        const ArchiveCommands& commands = window.commands;
        // The order must match the comment at the top of the table. The values are read right
        // after the start, before the event loop runs again and can report the operation as
        // finished.
        const std::vector<bool> enabled = {commands.close()->isEnabled(),
                                           commands.add()->isEnabled(),
                                           commands.extractTo()->isEnabled(),
                                           commands.extractHere()->isEnabled(),
                                           commands.test()->isEnabled(),
                                           commands.convert()->isEnabled(),
                                           commands.deleteSelection()->isEnabled(),
                                           commands.newFolder()->isEnabled(),
                                           commands.rename()->isEnabled()};
        EXPECT_EQ(enabled, testCase.enabled) << testCase.name;
        // Answering with no password gives up the edit that is waiting for one; otherwise the wait
        // below would run into its time limit. The call is made in every case, but the encrypted
        // archive is the one expected to ask.
        modeltest::answerShownPassword(fixture.model().bus(), std::nullopt);
        // Waits until the session is idle, both to see which commands come back and to keep one
        // case's work from running on into the next.
        EXPECT_TRUE(
            runUntil([&] { return !session->isBusy() && !session->isEditing(); }, std::chrono::seconds(20))
                .satisfied)
            << testCase.name;
        EXPECT_EQ(window.commands.add()->isEnabled(), testCase.editableOnceEnded)
            << testCase.name << ", ended";
    }
    // Giving up a password prompt must not raise an alert, nor must the failed listing, whose
    // error stays with its session. The message is read just when the check fails, that is, when
    // there is an alert to read.
    EXPECT_FALSE(fixture.model().bus().alert()) << fixture.model().bus().alert()->message.toStdString();
}

// An edit holds the archive until its rows are shown again: the old rows, still on screen while the
// reloaded ones are sorted, must not start a second change.
TEST_F(ArchiveCommandsTest, ChangesWaitUntilTheReloadedRowsAreShown) {
    std::vector<Entry> entries;
    // Enough files for the rows to be sorted in the background, which opens a gap between the end
    // of the edit and the arrival of the new rows.
    const int count = int(ArchiveBrowser::backgroundThreshold) + 1000;
    for (int index = 0; index < count; ++index)
        entries.push_back(Entry::file("file" + std::to_string(index) + ".txt", "x"));
    const auto session = fixture.loaded(fixture.write("many.zip", entries));
    Commands window(fixture, session);
    // The first rows are sorted in the background too, and the commands for changes need them
    // before a row can be deleted.
    ASSERT_TRUE(runUntil([&] { return !window.browser.rowsPending(); }).satisfied);
    window.browser.setSelection({"file1.txt"});
    ASSERT_TRUE(window.commands.deleteSelection()->isEnabled());
    // Stays empty until the edit has ended, so a signal that never came cannot be taken for a
    // disabled command.
    std::optional<bool> deleteWhenTheEditEnded;
    // The state is sampled inside the signal, at the very moment editing ends. Polling from
    // runUntil could miss the short gap before the rows arrive.
    QObject::connect(session.get(), &ArchiveSession::editingChanged, &window.browser, [&] {
        if (!session->isEditing())
            deleteWhenTheEditEnded = window.commands.deleteSelection()->isEnabled();
    });
    // The command is disabled by the time trigger returns, without a turn of the event loop, so a
    // quick second click finds nothing to start.
    window.commands.deleteSelection()->trigger();
    EXPECT_FALSE(window.commands.deleteSelection()->isEnabled()) << "the edit check has begun";
    ASSERT_TRUE(
        runUntil([&] { return deleteWhenTheEditEnded.has_value(); }, std::chrono::seconds(30)).satisfied);
    EXPECT_FALSE(*deleteWhenTheEditEnded) << "the reloaded rows are still being sorted";
    ASSERT_TRUE(runUntil([&] { return !window.browser.rowsPending(); }).satisfied);
    EXPECT_EQ(window.browser.rows().size(), size_t(count) - 1);
    // The row selected earlier was deleted with the edit, so a new selection is needed before
    // Delete can be enabled again.
    window.browser.setSelection({"file2.txt"});
    EXPECT_TRUE(window.commands.deleteSelection()->isEnabled());
}

// Rows a search hides may stay selected, but a change acts only on the selected rows shown, and the
// status bar counts only those.
TEST_F(ArchiveCommandsTest, ChangesActOnlyOnTheSelectedRowsTheSearchShows) {
    const auto session = fixture.loaded(
        fixture.write("search.zip", {Entry::file("alpha/one.txt", "1"), Entry::file("alpha/two.txt", "2"),
                                     Entry::file("beta.txt", "b"), Entry::file("gamma.txt", "g")}));
    Commands window(fixture, session);
    window.browser.setSelection({"alpha"});
    // Matches beta.txt alone. The folder alpha remains selected but is no longer shown.
    window.browser.setQuery(QStringLiteral("beta"));
    EXPECT_EQ(window.browser.selection(), std::vector<std::string>{"alpha"});
    EXPECT_TRUE(window.browser.shownSelection().empty());
    // With no selected row shown, the status falls back to the text for the whole archive. It
    // counts files and not rows: two in alpha, plus beta.txt and gamma.txt.
    EXPECT_TRUE(window.browser.statusText().startsWith(QStringLiteral("4 files, ")))
        << window.browser.statusText().toStdString();
    EXPECT_FALSE(window.commands.deleteSelection()->isEnabled());
    EXPECT_FALSE(window.commands.rename()->isEnabled());

    // A path that the search hides is accepted into the selection. Of the two, just beta.txt is
    // shown, and it is the single match, hence "1 of 1".
    window.browser.setSelection({"alpha", "beta.txt"});
    EXPECT_TRUE(window.browser.statusText().startsWith(QStringLiteral("1 of 1 selected, ")))
        << window.browser.statusText().toStdString();
    ASSERT_TRUE(window.commands.deleteSelection()->isEnabled());
    window.commands.deleteSelection()->trigger();
    ASSERT_TRUE(runUntil([&] { return session->revision() == 2; }, std::chrono::seconds(20)).satisfied);
    // Both sides are checked: the shown row is gone, and the contents of the hidden folder are
    // still there.
    EXPECT_EQ(session->root()->find("beta.txt"), nullptr);
    EXPECT_NE(session->root()->find("alpha/one.txt"), nullptr) << "the hidden row was not deleted";
}

// Extract and Quick Look take the selected rows the search shows, as the changes do: a hidden
// selected row is neither extracted nor previewed.
TEST_F(ArchiveCommandsTest, ExtractAndQuickLookActOnlyOnTheSelectedRowsTheSearchShows) {
    const auto session = fixture.loaded(
        fixture.write("search.zip", {Entry::file("file2.txt", "two"), Entry::file("lead.txt", "lead")}));
    // The selection made before the search, and what Extract and Quick Look should then act on.
    struct Case {
        std::vector<std::string> selection;
        std::optional<std::vector<std::string>> extracted; // none: the whole archive
        std::optional<std::string> previewed;              // none: Quick Look is disabled
    };
    // The search "lead" hides file2.txt. Selected alone, it leaves no shown selection, so Extract
    // takes the whole archive. Selected with lead.txt, it is left out, and the single file shown
    // is enough for Quick Look.
    const Case cases[] = {
        {{"file2.txt"}, std::nullopt, std::nullopt},
        {{"file2.txt", "lead.txt"}, std::vector<std::string>{"lead.txt"}, "lead.txt"},
    };
    for (const Case& testCase : cases) {
        // Labels a failure with its case, for example "file2.txt and 1 more selected".
        const std::string name = testCase.selection.front() + " and " +
                                 std::to_string(testCase.selection.size() - 1) + " more selected";
        // Each case gets its own window, so that an extract request or a preview from the case
        // before cannot satisfy the checks.
        Commands window(fixture, session);
        window.browser.setSelection(testCase.selection);
        window.browser.setQuery(QStringLiteral("lead"));
        ASSERT_TRUE(runUntil([&] { return !window.browser.rowsPending(); }).satisfied);

        window.commands.extractTo()->trigger();
        ASSERT_TRUE(window.actions.extractTarget()) << name;
        const auto& nodes = window.actions.extractTarget()->nodes;
        // Presence is compared first, and the paths are read just when both sides have a value. A
        // mismatch is then reported as a failure without reading an empty optional.
        EXPECT_EQ(nodes.has_value(), testCase.extracted.has_value()) << name;
        if (nodes && testCase.extracted) {
            std::vector<std::string> paths;
            for (const NodeRef& node : *nodes)
                paths.emplace_back(node->path());
            EXPECT_EQ(paths, *testCase.extracted) << name;
        }

        EXPECT_EQ(window.commands.quickLook()->isEnabled(), testCase.previewed.has_value()) << name;
        // Triggered in both cases: a disabled QAction ignores the call, and the checks below
        // confirm that no preview results from it.
        window.commands.quickLook()->trigger();
        if (testCase.previewed) {
            ASSERT_TRUE(runUntil([&] { return window.actions.previewURL().has_value(); }).satisfied) << name;
            EXPECT_EQ(window.actions.previewURL()->filename(), *testCase.previewed) << name;
        } else {
            // The condition is never true, so this runs the event loop for the full 300 ms. It
            // gives an unwanted preview time to appear, and the result of the wait itself has no
            // meaning.
            runUntil([] { return false; }, std::chrono::milliseconds(300));
            EXPECT_FALSE(window.actions.previewURL()) << name;
        }
    }
}

TEST_F(ArchiveCommandsTest, MenusOfAnArchiveOpenedFromInsideAnotherLeaveOutExtractHereAndShowInFileManager) {
    // The place below tempRoot() is what tells the commands that this archive came from inside
    // another one; its content is the same as that of the other samples.
    const fs::path nested = tempRoot() / "nested-test" / "inner.zip";
    fs::create_directories(nested.parent_path());
    testsupport::writeArchive(nested, sampleEntries);
    Commands window(fixture, fixture.loaded(nested));
    EXPECT_EQ(entries(*window.commands.extractMenu()), std::vector<QString>{"Extract To…"});
    // The separators still divide the groups that are left, with none doubled or left at an edge
    // where an entry is missing.
    EXPECT_EQ(
        entries(*window.commands.moreMenu()),
        (std::vector<QString>{"New Folder", "Rename…", "-", "Convert…", "Share Archive…", "-", "Info"}));
}

// A desktop with no file manager: Show in File Manager says so instead of doing nothing.
TEST_F(ArchiveCommandsTest, ShowInFileManagerSaysWhenTheDesktopCannotShowTheArchive) {
    // The workspace is not passed to the window: it takes effect by existing, so it has to live
    // until the command has run.
    modeltest::RecordingWorkspace workspace;
    workspace.failing = true;
    Commands window(fixture, zip);
    window.commands.showInFileManager()->trigger();
    // Exactly one request with exactly one path, the archive itself. The message must therefore
    // come from the failure and not from a command that never asked.
    ASSERT_EQ(workspace.revealed, std::vector<std::vector<fs::path>>{{zip->url()}});
    const UIBus& bus = fixture.model().bus();
    // The toast arrives through the event loop, some time after trigger has returned.
    ASSERT_TRUE(runUntil([&] { return bus.toast().has_value(); }).satisfied);
    EXPECT_EQ(bus.toast()->text, "Couldn’t show “sample.zip” in the file manager.");
}

TEST_F(ArchiveCommandsTest, ContextMenusOfferWhatTheRowsAndTheFormatAllow) {
    Commands editable(fixture, zip);
    // Without rows the menu offers what concerns the folder or the archive.
    EXPECT_EQ(editable.contextMenu({}),
              (std::vector<QString>{"Add Files…", "New Folder", "-", "Extract All…"}));
    // A folder offers Open where a file offers Quick Look and the default app. A single row is
    // named in the Extract entry.
    EXPECT_EQ(editable.contextMenu({editable.node("docs")}),
              (std::vector<QString>{"Open", "-", "Extract “docs”…", "Share…", "-", "Rename…", "Delete"}));
    EXPECT_EQ(editable.contextMenu({editable.node("one.txt")}),
              (std::vector<QString>{"Quick Look", "Open With Default App", "-", "Extract “one.txt”…",
                                    "Share…", "-", "Rename…", "Delete"}));
    // Several rows are counted instead of named, and the entries that need one row, such as
    // Rename, are left out.
    EXPECT_EQ(editable.contextMenu({editable.node("one.txt"), editable.node("two.txt")}),
              (std::vector<QString>{"Extract 2 Items…", "Share…", "-", "Delete"}));

    Commands other(fixture, readOnly);
    // Without the entries for changes the separator goes too, so the menu does not begin or end
    // with a line.
    EXPECT_EQ(other.contextMenu({}), std::vector<QString>{"Extract All…"});
    EXPECT_EQ(
        other.contextMenu({other.node("one.txt")}),
        (std::vector<QString>{"Quick Look", "Open With Default App", "-", "Extract “one.txt”…", "Share…"}));
}

TEST_F(ArchiveCommandsTest, ExtractRequestsCarryTheNodesAndTheFolderShown) {
    Commands window(fixture, zip);
    window.commands.extractTo()->trigger();
    ASSERT_TRUE(window.actions.extractTarget());
    // No nodes at all, as opposed to an empty list, stands for the whole archive.
    EXPECT_FALSE(window.actions.extractTarget()->nodes);
    EXPECT_EQ(window.actions.extractTarget()->base, "");
    // Copied because the next request replaces the target. Each request has its own id, so a
    // second one can be told from the first even if it asks for the same thing.
    const QUuid first = window.actions.extractTarget()->id;

    window.browser.open("docs");
    window.browser.setSelection({"docs/readme.txt"});
    window.commands.extractTo()->trigger();
    ASSERT_TRUE(window.actions.extractTarget()->nodes);
    EXPECT_NE(window.actions.extractTarget()->id, first);
    EXPECT_EQ(window.actions.extractTarget()->nodes->front()->path(), "docs/readme.txt");
    // The base is the folder shown, not the parent taken from the node; here the two are equal,
    // and the search result below separates them.
    EXPECT_EQ(window.actions.extractTarget()->base, "docs");

    // A search result deep below the folder shown is extracted relative to the folder shown.
    window.browser.open("");
    window.browser.setQuery(QStringLiteral("a.png"));
    // The nodes are passed in directly, as from a context menu, without being selected first. The
    // base stays empty although the file lies in docs/img.
    window.commands.extract({window.node("docs/img/a.png")});
    EXPECT_EQ(window.actions.extractTarget()->base, "");
}

TEST_F(ArchiveCommandsTest, DropsAreRefusedOnlyWithoutAListing) {
    const fs::path dropped = fixture.folder() / "dropped.txt";
    testsupport::writeFile(dropped, "new");
    // This session has not been loaded, so there is no folder to which the dropped file could be
    // added.
    Commands unloaded(fixture, fixture.session(fixture.write("later.zip", sampleEntries)));
    EXPECT_FALSE(unloaded.commands.handleDrop({dropped}));

    Commands window(fixture, zip);
    window.browser.open("docs");
    // The return value says that the drop was accepted, not that it is finished. The file is added
    // afterwards, into the folder shown, which is why it is awaited at docs/dropped.txt.
    EXPECT_TRUE(window.commands.handleDrop({dropped}));
    ASSERT_TRUE(
        runUntil([&] { return zip->root()->find("docs/dropped.txt") != nullptr; }, std::chrono::seconds(20))
            .satisfied);
}

TEST_F(ArchiveCommandsTest, ThePrimaryActionOpensAFolderAndClearsTheSearch) {
    Commands window(fixture, zip);
    window.browser.setQuery(QStringLiteral("img"));
    // The folder is a search result and not a child of the root shown. It opens by its full path,
    // and the navigation clears the query.
    window.commands.primaryAction({window.node("docs/img")});
    EXPECT_EQ(window.browser.folder(), "docs/img");
    EXPECT_TRUE(window.browser.query().isEmpty());
    // The primary action on two files does nothing: it neither leaves the folder nor starts a
    // preview.
    window.commands.primaryAction({window.node("docs/img/a.png"), window.node("docs/img/b.png")});
    EXPECT_EQ(window.browser.folder(), "docs/img");
    EXPECT_FALSE(window.actions.previewURL());
    // A single file is previewed. The file has to be extracted first, so the URL appears later,
    // and its name is compared without the folder it was extracted to.
    window.commands.primaryAction({window.node("docs/img/a.png")});
    ASSERT_TRUE(runUntil([&] { return window.actions.previewURL().has_value(); }, std::chrono::seconds(20))
                    .satisfied);
    EXPECT_EQ(window.actions.previewURL()->filename(), "a.png");
}

} // namespace
