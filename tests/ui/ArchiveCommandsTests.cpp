// The archive window's commands: enabling by format and selection, the context menus, extraction
// requests, drops and the primary action, over real archives.

#include "ArchiveActions.h"
#include "ArchiveBrowser.h"
#include "ArchiveCommands.h"
#include "ArchiveSessionFixture.h"
#include "TempRoot.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

namespace {

namespace fs = std::filesystem;
using testsupport::Entry;
using uitest::waitFor;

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
        if (action->isVisible())
            texts.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

// A window's commands without the window.
struct Commands {
    explicit Commands(uitest::ArchiveFixture& fixture, std::shared_ptr<ArchiveSession> session)
        : actions(session, fixture.model()), browser(session), commands(browser, actions) {}

    NodeRef node(std::string_view path) const {
        const auto& root = browser.session()->root();
        return nodeRef(root, root->find(path));
    }
    std::vector<QString> contextMenu(const NodeRefs& nodes) {
        QMenu menu;
        commands.fillContextMenu(menu, nodes);
        return entries(menu);
    }

    ArchiveActions actions;
    ArchiveBrowser browser;
    ArchiveCommands commands;
};

class ArchiveCommandsTest : public testing::Test {
protected:
    uitest::ArchiveFixture fixture;
    std::shared_ptr<ArchiveSession> zip = fixture.loaded(fixture.write("sample.zip", sampleEntries));
    std::shared_ptr<ArchiveSession> readOnly =
        fixture.loaded(fixture.write("sample.cpio", sampleEntries, testsupport::spec("cpio")));
};

TEST_F(ArchiveCommandsTest, EnablingFollowsTheSelectionAndTheFormat) {
    Commands window(fixture, zip);
    ArchiveCommands& commands = window.commands;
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
    window.browser.setSelection({"docs"});
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, true, true, true, false}));
    window.browser.setSelection({"one.txt"});
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true, true, false}));
    window.browser.setSelection({"one.txt", "two.txt"});
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, true, true, false, false}));
    window.browser.open("docs");
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, true, false, true}));
    for (QAction* always : {commands.extractTo(), commands.test(), commands.convert(), commands.info(),
                            commands.shareArchive(), commands.close()})
        EXPECT_TRUE(always->isEnabled()) << always->text().toStdString();
    EXPECT_TRUE(commands.extractHere()->isVisible());
    EXPECT_TRUE(commands.showInFileManager()->isVisible());

    Commands other(fixture, readOnly);
    other.browser.setSelection({"one.txt"});
    EXPECT_EQ(
        std::vector<bool>({other.commands.add()->isEnabled(), other.commands.quickLook()->isEnabled(),
                           other.commands.deleteSelection()->isEnabled(),
                           other.commands.newFolder()->isEnabled(), other.commands.rename()->isEnabled()}),
        (std::vector<bool>{false, true, false, false, false}));
}

TEST_F(ArchiveCommandsTest, MenusOfAnArchiveOpenedFromInsideAnotherLeaveOutExtractHereAndShowInFileManager) {
    const fs::path nested = tempRoot() / "nested-test" / "inner.zip";
    fs::create_directories(nested.parent_path());
    testsupport::writeArchive(nested, sampleEntries);
    Commands window(fixture, fixture.loaded(nested));
    EXPECT_EQ(entries(*window.commands.extractMenu()), std::vector<QString>{"Extract To…"});
    EXPECT_EQ(
        entries(*window.commands.moreMenu()),
        (std::vector<QString>{"New Folder", "Rename…", "-", "Convert…", "Share Archive…", "-", "Info"}));
}

TEST_F(ArchiveCommandsTest, ContextMenusOfferWhatTheRowsAndTheFormatAllow) {
    Commands editable(fixture, zip);
    EXPECT_EQ(editable.contextMenu({}),
              (std::vector<QString>{"Add Files…", "New Folder", "-", "Extract All…"}));
    EXPECT_EQ(editable.contextMenu({editable.node("docs")}),
              (std::vector<QString>{"Open", "-", "Extract “docs”…", "Share…", "-", "Rename…", "Delete"}));
    EXPECT_EQ(editable.contextMenu({editable.node("one.txt")}),
              (std::vector<QString>{"Quick Look", "Open With Default App", "-", "Extract “one.txt”…",
                                    "Share…", "-", "Rename…", "Delete"}));
    EXPECT_EQ(editable.contextMenu({editable.node("one.txt"), editable.node("two.txt")}),
              (std::vector<QString>{"Extract 2 Items…", "Share…", "-", "Delete"}));

    Commands other(fixture, readOnly);
    EXPECT_EQ(other.contextMenu({}), std::vector<QString>{"Extract All…"});
    EXPECT_EQ(
        other.contextMenu({other.node("one.txt")}),
        (std::vector<QString>{"Quick Look", "Open With Default App", "-", "Extract “one.txt”…", "Share…"}));
}

TEST_F(ArchiveCommandsTest, ExtractRequestsCarryTheNodesAndTheFolderShown) {
    Commands window(fixture, zip);
    window.commands.extractTo()->trigger();
    ASSERT_TRUE(window.actions.extractTarget());
    EXPECT_FALSE(window.actions.extractTarget()->nodes);
    EXPECT_EQ(window.actions.extractTarget()->base, "");
    const QUuid first = window.actions.extractTarget()->id;

    window.browser.open("docs");
    window.browser.setSelection({"docs/readme.txt"});
    window.commands.extractTo()->trigger();
    ASSERT_TRUE(window.actions.extractTarget()->nodes);
    EXPECT_NE(window.actions.extractTarget()->id, first);
    EXPECT_EQ(window.actions.extractTarget()->nodes->front()->path(), "docs/readme.txt");
    EXPECT_EQ(window.actions.extractTarget()->base, "docs");

    // A search result deep below the folder shown is extracted relative to the folder shown.
    window.browser.open("");
    window.browser.setQuery(QStringLiteral("a.png"));
    window.commands.extract({window.node("docs/img/a.png")});
    EXPECT_EQ(window.actions.extractTarget()->base, "");
}

TEST_F(ArchiveCommandsTest, DropsAreRefusedOnlyWithoutAListing) {
    const fs::path dropped = fixture.folder() / "dropped.txt";
    testsupport::writeFile(dropped, "new");
    Commands unloaded(fixture, fixture.session(fixture.write("later.zip", sampleEntries)));
    EXPECT_FALSE(unloaded.commands.handleDrop({dropped}));

    Commands window(fixture, zip);
    window.browser.open("docs");
    EXPECT_TRUE(window.commands.handleDrop({dropped}));
    ASSERT_TRUE(
        waitFor([&] { return zip->root()->find("docs/dropped.txt") != nullptr; }, std::chrono::seconds(20)));
}

TEST_F(ArchiveCommandsTest, ThePrimaryActionOpensAFolderAndClearsTheSearch) {
    Commands window(fixture, zip);
    window.browser.setQuery(QStringLiteral("img"));
    window.commands.primaryAction({window.node("docs/img")});
    EXPECT_EQ(window.browser.folder(), "docs/img");
    EXPECT_TRUE(window.browser.query().isEmpty());
    window.commands.primaryAction({window.node("docs/img/a.png"), window.node("docs/img/b.png")});
    EXPECT_EQ(window.browser.folder(), "docs/img");
    EXPECT_FALSE(window.actions.previewURL());
    window.commands.primaryAction({window.node("docs/img/a.png")});
    ASSERT_TRUE(waitFor([&] { return window.actions.previewURL().has_value(); }, std::chrono::seconds(20)));
    EXPECT_EQ(window.actions.previewURL()->filename(), "a.png");
}

} // namespace
