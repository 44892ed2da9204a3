#include "../model/RecordingWorkspace.h"
#include "../model/ScriptedOpenPanel.h"
#include "AppModel.h"
#include "ForeignDrop.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "components/ElidedLabel.h"
#include "home/HomeDropZone.h"
#include "home/MacHomeView.h"
#include "home/RecentRow.h"
#include "home/RecentsPane.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

Recents::Item item(const fs::path& url) {
    return Recents::Item{QString::fromStdString(url.string()), url};
}

// The order of the members matters: `home` is built last because it takes the model and the
// window's content, and the window is destroyed before the model.
class HomeViewTest : public testing::Test {
protected:
    // Recents are stored under a key and can be loaded again by another object, so the empty list
    // is saved too; entries left from an earlier test would otherwise be able to come back.
    HomeViewTest() {
        model.recents().setItems({});
        model.recents().save();
    }

    // Writes a real archive with one entry, so that a test can open it and a row finds its file on
    // disk.
    fs::path archive(const std::string& name) {
        const fs::path path = dir / name;
        writeArchive(path, {Entry::file("a.txt", "alpha")});
        return path;
    }

    RecentsPane& pane() { return *home->recentsPane(); }

    // Matches the whole text, so "Extract…" has to be written with the ellipsis character and not
    // with three dots. A missing item is recorded as a failure under its name.
    QAction* menuAction(QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << "no menu item " << text.toStdString();
        return nullptr;
    }

    // Another application's drag of `files` entering, then dropped on, the drop zone.
    void drop(const std::vector<fs::path>& files) {
        // The events below keep only a pointer to this data, so it has to live until both have
        // been delivered.
        const auto data = uitest::foreignDragOf(files);
        HomeDropZone* zone = home->dropZone();
        const QPoint centre = zone->rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        // `sendEvent` returns after the zone has handled the event, which is why its state can be
        // read on the next line without running the event loop.
        QCoreApplication::sendEvent(zone, &enter);
        EXPECT_TRUE(zone->isTargeted());
        QDropEvent dropped(centre, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(zone, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
        EXPECT_FALSE(zone->isTargeted());
    }

    TempDir dir;
    AppModel model;
    uitest::TestWindow window;
    MacHomeView* home = new MacHomeView(model, window.content());
};

} // namespace

TEST_F(HomeViewTest, WithoutRecentsTheHeaderHasNoClearAndThePaneSaysSo) {
    // `isVisible` is true only when the parents are shown as well, so the view has to be shown
    // before the checks.
    home->show();
    EXPECT_FALSE(pane().clearButton()->isVisible());
    EXPECT_TRUE(pane().emptyLabel()->isVisible());
    EXPECT_EQ(pane().emptyLabel()->text(), "No recent archives");
    EXPECT_EQ(pane().width(), RecentsPane::paneWidth);
}

TEST_F(HomeViewTest, ListsRecentsNewestFirstWithNamesAsPlainText) {
    // A file name may hold tags and an ampersand. A label that took it for rich text would show
    // something else than the name.
    const fs::path markup = archive("<img src=x> & <b>Tom<b>.zip");
    const fs::path plain = archive("plain.zip");
    // The order of this list is the order of the rows, so the name with the markup is expected in
    // row 0.
    model.recents().setItems({item(markup), item(plain)});
    home->show();

    ASSERT_EQ(pane().list()->count(), 2);
    EXPECT_TRUE(pane().clearButton()->isVisible());
    const auto* first = qobject_cast<RecentRow*>(pane().list()->itemWidget(pane().list()->item(0)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->nameLabel()->text(), "<img src=x> & <b>Tom<b>.zip");
    // The width is large enough that nothing has to be elided, so the whole name must come back.
    EXPECT_EQ(first->nameLabel()->shownText(2000), "<img src=x> & <b>Tom<b>.zip");
    // Only the end is compared, the separator and the folder; what stands before it is left open.
    EXPECT_TRUE(first->subtitleLabel()->text().endsWith(QString::fromStdString(" · " + dir.path().string())));
}

TEST_F(HomeViewTest, ClearEmptiesTheListAtOnceAndSavesIt) {
    model.recents().setItems({item(archive("a.zip")), item(archive("b.zip"))});
    model.recents().save();
    home->show();
    QTest::mouseClick(pane().clearButton(), Qt::LeftButton);

    EXPECT_TRUE(model.recents().items().isEmpty());
    EXPECT_TRUE(pane().emptyLabel()->isVisible());
    // A second object with the same key reads what was saved. Checking `model.recents()` alone
    // would show only the list in memory.
    Recents stored(model.recents().key());
    stored.load();
    EXPECT_TRUE(stored.items().isEmpty());
}

TEST_F(HomeViewTest, RemoveFromRecentsRemovesEveryEntryOfThatPathAndSaves) {
    const fs::path a = archive("a.zip");
    const fs::path b = archive("b.zip");
    // The path of "a.zip" is listed twice, around "b.zip". Removing a single entry would leave
    // two, so the size of 1 below proves that both went.
    model.recents().setItems({item(a), item(b), item(a)});
    const auto menu = pane().menuFor(item(a));
    menuAction(*menu, "Remove from Recents")->trigger();

    ASSERT_EQ(model.recents().items().size(), 1);
    EXPECT_EQ(model.recents().items()[0].url, b);
    EXPECT_EQ(pane().list()->count(), 1);
    Recents stored(model.recents().key());
    stored.load();
    ASSERT_EQ(stored.items().size(), 1);
    EXPECT_EQ(stored.items()[0].url, b);
}

TEST_F(HomeViewTest, RowMenuOpensExtractsAndShowsInTheFileManager) {
    // Handed to nothing: while it exists, it receives the requests to show a file and records them
    // in `revealed`, so no real file manager is involved.
    modeltest::RecordingWorkspace workspace;
    const fs::path a = archive("a.zip");
    model.recents().setItems({item(a)});
    const auto menu = pane().menuFor(item(a));
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << (action->isSeparator() ? "-" : action->text());
    // Separators are written as "-", so their place in the menu is checked along with the titles.
    EXPECT_EQ(titles, QStringList({"Open", "Extract…", "Show in File Manager", "-", "Remove from Recents"}));

    menuAction(*menu, "Extract…")->trigger();
    EXPECT_EQ(model.pendingExtract(), std::optional<fs::path>(a));
    menuAction(*menu, "Show in File Manager")->trigger();
    ASSERT_EQ(workspace.revealed.size(), 1u);
    EXPECT_EQ(workspace.revealed[0], std::vector<fs::path>{a});
    workspace.failing = true; // a desktop with no file manager
    menuAction(*menu, "Show in File Manager")->trigger();
    // The failure is reported as a toast that may arrive later, so the test runs the event loop
    // until it is there.
    ASSERT_TRUE(testloop::runUntil([&] { return model.bus().toast().has_value(); }).satisfied);
    EXPECT_EQ(model.bus().toast()->text, "Couldn’t show “a.zip” in the file manager.");
    menuAction(*menu, "Open")->trigger();
    // The count of one also shows that "Extract…" and "Show in File Manager" opened no session
    // before.
    ASSERT_EQ(model.macSessions().size(), 1);
    EXPECT_EQ(model.macSessions()[0]->url(), a);
}

TEST_F(HomeViewTest, AClickOnARowOpensItsArchiveOnce) {
    const fs::path a = archive("a.zip");
    model.recents().setItems({item(a)});
    home->show();
    QListWidget* list = pane().list();
    // `visualItemRect` is in the coordinates of the viewport, so the click has to go to the
    // viewport and not to the list itself.
    const QRect row = list->visualItemRect(list->item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    // A single click must not be answered twice, which a second session would show.
    ASSERT_EQ(model.macSessions().size(), 1);
    EXPECT_EQ(model.macSessions()[0]->url(), a);
}

TEST_F(HomeViewTest, ReturnOnARowChosenWithTheKeyboardOpensItsArchive) {
    const fs::path a = archive("a.zip");
    const fs::path b = archive("b.zip");
    model.recents().setItems({item(a), item(b)});
    home->show();
    QListWidget* list = pane().list();
    list->setFocus();
    // Starts on "a.zip", so that one press of Down ends on "b.zip" and Return cannot open the
    // right file by chance.
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_TRUE(model.macSessions().isEmpty()) << "choosing a row opens nothing yet";
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(model.macSessions().size(), 1);
    EXPECT_EQ(model.macSessions()[0]->url(), b);
}

TEST_F(HomeViewTest, ADroppedArchiveOpensAndSeveralBecomeANewArchive) {
    const fs::path a = archive("a.zip");
    const fs::path b = archive("b.zip");
    // Two files become the sources of a new archive, even though both are archives themselves, and
    // no session opens. The single archive dropped afterwards takes the other path and opens.
    drop({a, b});
    EXPECT_EQ(model.pendingCreate(), std::optional<std::vector<fs::path>>({a, b}));
    EXPECT_TRUE(model.macSessions().isEmpty());
    drop({a});
    ASSERT_EQ(model.macSessions().size(), 1);
    EXPECT_EQ(model.macSessions()[0]->url(), a);
}

TEST_F(HomeViewTest, DroppedFilesKeepEveryByteOfTheirNames) {
    std::vector<fs::path> files;
    for (const std::string& name : uitest::namesOfEveryKind()) {
        files.push_back(dir / name);
        // The bytes of the name also serve as the content; the test compares nothing but the
        // paths.
        writeFile(files.back(), name);
    }
    drop(files);
    // Paths are compared whole and in order, so one changed byte, such as 0xE9 replaced while
    // decoding, fails the test.
    EXPECT_EQ(model.pendingCreate(), std::optional<std::vector<fs::path>>(files));
}

TEST_F(HomeViewTest, ADragThatLeavesTurnsTheHighlightOff) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/x.zip")});
    HomeDropZone* zone = home->dropZone();
    QDragEnterEvent enter(zone->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &enter);
    EXPECT_TRUE(zone->isTargeted());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(zone, &leave);
    EXPECT_FALSE(zone->isTargeted());

    // Starts with the highlight off, as just checked, so a highlight seen after this drag could
    // come only from accepting plain text.
    QMimeData text;
    text.setText("not files");
    QDragEnterEvent textEnter(zone->rect().center(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &textEnter);
    EXPECT_FALSE(zone->isTargeted());
}

TEST_F(HomeViewTest, NewArchiveAsksForFilesAndSetsThemAsTheSheetsSources) {
    // Stands in for the system's file dialog while it exists. Without an answer set, a shown panel
    // counts as cancelled, which the first click relies on.
    modeltest::ScriptedOpenPanel panel;
    QTest::mouseClick(home->newArchiveButton(), Qt::LeftButton);
    ASSERT_EQ(panel.shown().size(), 1u);
    EXPECT_EQ(panel.shown()[0].title, "Choose files and folders to compress");
    EXPECT_TRUE(panel.shown()[0].canChooseDirectories);
    EXPECT_TRUE(panel.shown()[0].allowsMultipleSelection);
    EXPECT_FALSE(model.pendingCreate()) << "a cancelled panel changes nothing";

    // These paths are not created on disk: the choice is passed on just as the panel gives it.
    const std::vector<fs::path> chosen{dir / "a.txt", dir / "folder"};
    // The answer has to be set before the click, because the panel is shown and answered while the
    // click is being handled.
    panel.answer(chosen);
    QTest::mouseClick(home->newArchiveButton(), Qt::LeftButton);
    EXPECT_EQ(model.pendingCreate(), std::optional<std::vector<fs::path>>(chosen));
}

TEST_F(HomeViewTest, ShowsTheButtonsAndLibarchivesVersion) {
    EXPECT_EQ(home->openButton()->text(), "Open Archive…");
    EXPECT_EQ(home->newArchiveButton()->text(), "New Archive…");
    EXPECT_EQ(home->extractButton()->text(), "Extract…");
    // These tests carry no application icon: the zone shows none and keeps the rest.
    EXPECT_EQ(home->iconLabel(), nullptr);
    EXPECT_TRUE(pane().versionLabel()->text().startsWith("libarchive 3."))
        << pane().versionLabel()->text().toStdString();
    // One space means the label holds the library's name and its version and nothing after them.
    EXPECT_EQ(pane().versionLabel()->text().count(' '), 1);
}

TEST(RecentRowTest, SubtitleSaysUnavailableForAMissingFile) {
    const QString subtitle = RecentRow::subtitle("/nowhere/at/all/gone.zip");
    EXPECT_EQ(subtitle, "Unavailable · /nowhere/at/all");
}

TEST(RecentRowTest, FolderTextNamesDocumentsAndHome) {
    const QString documents = "/home/ann/Documents";
    const QString home = "/home/ann";
    // The documents folder lies inside the home folder, so it has to be tried first, or its paths
    // would start with "~". "Documents2" and the last case share only the first letters with a
    // known folder: the match must end at a path separator, not just be a text prefix.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/ann/Documents", "Ombrix"},  {"/home/ann/Documents/Sub", "Ombrix/Sub"},
        {"/home/ann/Desktop", "~/Desktop"}, {"/home/ann", "~"},
        {"/srv/share", "/srv/share"},       {"/home/ann/Documents2", "~/Documents2"},
        {"/home/anna/x", "/home/anna/x"},
    };
    for (const auto& [folder, expected] : cases)
        EXPECT_EQ(RecentRow::folderText(folder, documents, home), expected) << folder;
}
