// The archive window as a whole: its states in place of the table, the table's cells, sorting by the
// headers, keys, drops on the window and what an edit leaves in place.

#include "ArchiveActions.h"
#include "ArchiveSessionFixture.h"
#include "ForeignDrop.h"
#include "PasswordPromptAnswer.h"
#include "TempRoot.h"
#include "UiTestSupport.h"
#include "archive/ArchiveBrowser.h"
#include "archive/ArchiveCommands.h"
#include "archive/ArchiveStatusBar.h"
#include "archive/ArchiveTableModel.h"
#include "archive/ArchiveTableView.h"
#include "archive/BreadcrumbBar.h"
#include "archive/DragExtraction.h"
#include "archive/DropOverlay.h"
#include "archive/MacArchiveView.h"
#include "components/Placeholder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

namespace fs = std::filesystem;
using modeltest::answerShownPassword;
using testloop::runUntil;
using testsupport::Entry;

// An archive window shown in a test window.
class ShownView {
public:
    // The view is created with the window's content as its parent, then put into a layout without
    // margins so that it fills the window. Showing it comes last, since that starts the loading of
    // a session not listed yet. `window` has to be declared before `view`, because the initialiser
    // already uses it.
    ShownView(uitest::ArchiveFixture& fixture, std::shared_ptr<ArchiveSession> session)
        : view(new MacArchiveView(std::move(session), fixture.model(), window.content())) {
        window.content()->setLayout(new QVBoxLayout);
        window.content()->layout()->setContentsMargins(0, 0, 0, 0);
        window.content()->layout()->addWidget(view);
        view->show();
    }

    uitest::TestWindow window;
    MacArchiveView* view; // not owned (child of the window)
};

// Reads a cell from the model, not from the screen. The values of `ArchiveColumn` serve as column
// numbers, and a cell without a value comes back as an empty string, which the tests use to check
// for "nothing shown".
QString cell(const MacArchiveView& view, int row, ArchiveColumn column, int role = Qt::DisplayRole) {
    return view.tableModel()->index(row, int(column)).data(role).toString();
}

// Takes the full path inside the archive, such as "many/file250.txt", not the name in the cell.
// The result is negative when no row of the current listing has that path.
int rowOf(const MacArchiveView& view, std::string_view path) {
    return view.tableModel()->rowOf(path);
}

class MacArchiveViewTest : public testing::Test {
protected:
    // Outlives the `ShownView` objects, which are locals of the test bodies and use the fixture's
    // model.
    uitest::ArchiveFixture fixture;
};

TEST_F(MacArchiveViewTest, LoadsWhenShownAndShowsTheTableOnceListed) {
    // `session` gives a session that has not been listed, so the view has to load it. Tests that
    // are not about loading use `loaded` and start with the table.
    const auto session = fixture.session(fixture.write("a.zip", {Entry::file("docs/readme.txt", "r")}));
    ShownView shown(fixture, session);
    MacArchiveView& view = *shown.view;
    EXPECT_EQ(view.windowTitle(), QStringLiteral("a.zip"));
    // A small archive may be listed before this line is reached, so the text is checked only while
    // the load is still running.
    if (session->isLoading()) {
        const auto labels = view.content()->findChildren<QLabel*>();
        ASSERT_FALSE(labels.isEmpty());
        EXPECT_EQ(labels.front()->text(), QStringLiteral("Opening a.zip…"));
    }
    ASSERT_TRUE(runUntil([&] { return view.content() == view.table(); }).satisfied);
    // The archive holds one file, but the root shows one row for "docs", the folder that contains
    // it.
    EXPECT_EQ(view.tableModel()->rowCount(), 1);
    EXPECT_EQ(view.statusBar()->formatLabel()->text(), QStringLiteral("ZIP"));
    EXPECT_TRUE(view.statusBar()->readOnlyLabel()->isHidden());
}

// The status bar says why an archive cannot be edited: its format, or a file its user may not write,
// which a reload after its permissions changed finds editable again, with the edit commands back.
TEST_F(MacArchiveViewTest, TheStatusBarSaysWhyTheArchiveIsReadOnly) {
    const std::vector<Entry> entries = {Entry::file("one.txt", "1")};
    const fs::path zip = fixture.write("locked.zip", entries);
    // Leaves read permission only, so the file can be listed but not changed. The CPIO archive
    // keeps its permissions, so there the format alone is the reason.
    fs::permissions(zip, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const fs::path cpio = fixture.write("plain.cpio", entries, testsupport::spec("cpio"));
    struct Case {
        fs::path archive;
        QString reason;
    };
    // A new window and session for each case, gone at the end of its pass, so no state carries
    // over from one reason to the next.
    for (const Case& testCase : {Case{zip, "Read-only file"}, Case{cpio, "Read-only format"}}) {
        ShownView shown(fixture, fixture.session(testCase.archive));
        MacArchiveView& view = *shown.view;
        ASSERT_TRUE(runUntil([&] { return view.content() == view.table(); }).satisfied);
        EXPECT_TRUE(view.statusBar()->readOnlyLabel()->isVisible()) << testCase.reason.toStdString();
        EXPECT_EQ(view.statusBar()->readOnlyLabel()->text(), testCase.reason);
        EXPECT_FALSE(view.commands().add()->isEnabled()) << testCase.reason.toStdString();
    }

    // The file is still read-only at this point. The table has to be there before the permissions
    // change, or the first load could already find the file writable.
    ShownView shown(fixture, fixture.session(zip));
    MacArchiveView& view = *shown.view;
    ASSERT_TRUE(runUntil([&] { return view.content() == view.table(); }).satisfied);
    fs::permissions(zip, fs::perms::owner_write, fs::perm_options::add);
    // The new permissions are seen by loading again. The wait after it is for the commands, which
    // may follow the end of the load with a delay.
    testloop::await(view.session()->load());
    ASSERT_TRUE(runUntil([&] { return view.commands().add()->isEnabled(); }).satisfied);
    EXPECT_TRUE(view.statusBar()->readOnlyLabel()->isHidden());
}

TEST_F(MacArchiveViewTest, AnArchiveThatCannotBeReadShowsItsErrorAndTryAgain) {
    ShownView shown(fixture, fixture.session(fixture.writeUnreadableZip()));
    MacArchiveView& view = *shown.view;
    // The view puts a placeholder where the table would be, so the type of `content()` tells which
    // state is shown.
    ASSERT_TRUE(runUntil([&] { return qobject_cast<Placeholder*>(view.content()) != nullptr; }).satisfied);
    auto* placeholder = qobject_cast<Placeholder*>(view.content());
    EXPECT_EQ(placeholder->titleLabel()->text(), QStringLiteral("Can’t Open Archive"));
    EXPECT_EQ(placeholder->messageLabel()->text(), *view.session()->loadError());
    // With plain text format a "<" or "&" in the message is shown as it is and not read as markup.
    EXPECT_EQ(placeholder->messageLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(placeholder->actionButton()->text(), QStringLiteral("Try Again"));
    EXPECT_FALSE(view.toolbar()->findChild<QToolButton*>(QStringLiteral("extractButton"))->isEnabled());
    // The second load fails like the first and may do so before the condition is first checked, so
    // either a running load or its error is accepted.
    placeholder->actionButton()->click();
    EXPECT_TRUE(
        runUntil([&] { return view.session()->isLoading() || view.session()->loadError(); }).satisfied);
}

// An encrypted ZIP cut before its central directory can only be listed by reading its entries, which
// needs the password. Made with 7zz.
fs::path lockedUnlistableZip(uitest::ArchiveFixture& fixture) {
    // Callers check for the 7zz tool first and leave the case out when it is missing.
    const fs::path locked = fixture.folder() / "Locked.zip";
    testsupport::writeEncryptedZipWithoutDirectory(fixture.folder() / "whole.zip", locked, "pw");
    return locked;
}

TEST_F(MacArchiveViewTest, AnArchiveThatNeedsAPasswordToBeListedShowsPasswordRequired) {
    if (!testsupport::hasTool("7zz"))
        GTEST_SKIP() << "7zz is not installed";
    ShownView shown(fixture, fixture.session(lockedUnlistableZip(fixture)));
    MacArchiveView& view = *shown.view;
    UIBus& bus = fixture.model().bus();
    // `answerShownPassword` is tried again until a prompt is up to be answered. An empty answer
    // cancels the prompt, so the load ends without a password.
    ASSERT_TRUE(runUntil([&] { return answerShownPassword(bus, std::nullopt); }).satisfied);
    ASSERT_TRUE(runUntil([&] { return qobject_cast<Placeholder*>(view.content()) != nullptr; }).satisfied);
    auto* placeholder = qobject_cast<Placeholder*>(view.content());
    EXPECT_EQ(placeholder->titleLabel()->text(), QStringLiteral("Password Required"));
    EXPECT_EQ(placeholder->messageLabel()->text(), QStringLiteral("This archive is encrypted."));
    EXPECT_EQ(placeholder->actionButton()->text(), QStringLiteral("Enter Password…"));

    // "Enter Password…" loads again, which asks again.
    placeholder->actionButton()->click();
    ASSERT_TRUE(runUntil([&] { return answerShownPassword(bus, std::nullopt); }).satisfied);
    // Needing a password is not enough, since a load could still be running; only both conditions
    // together mean that the second attempt is over.
    ASSERT_TRUE(
        runUntil([&] { return view.session()->needsPassword() && !view.session()->isLoading(); }).satisfied);
    EXPECT_TRUE(qobject_cast<Placeholder*>(view.content()));
    // The answer resumes the load from the event loop: let it end before the view and its session go.
    QCoreApplication::processEvents();
}

// A window shown again (restored from minimised, or hidden and shown) does not load again: a failed
// load waits for Try Again, a cancelled password prompt for Enter Password….
TEST_F(MacArchiveViewTest, ShowingTheWindowAgainStartsNoNewLoad) {
    // `session` is a function, so an archive is written only when its case runs. Otherwise the
    // encrypted one would be made even where 7zz is not installed.
    struct Case {
        std::string name;
        std::function<std::shared_ptr<ArchiveSession>()> session;
        bool asksPassword;
    };
    const std::vector<Case> cases = {
        {"listing failed", [&] { return fixture.session(fixture.writeUnreadableZip()); }, false},
        {"password prompt cancelled", [&] { return fixture.session(lockedUnlistableZip(fixture)); }, true},
    };
    UIBus& bus = fixture.model().bus();
    for (const Case& testCase : cases) {
        // Leaves out this case only. Skipping the whole test would also end the check of the
        // failed listing, which needs no tool.
        if (testCase.asksPassword && !testsupport::hasTool("7zz"))
            continue;
        const auto session = testCase.session();
        ShownView shown(fixture, session);
        if (testCase.asksPassword) {
            ASSERT_TRUE(runUntil([&] { return answerShownPassword(bus, std::nullopt); }).satisfied)
                << testCase.name;
        }
        // The first load has to be over before the spy below is set up, or its own change of state
        // would be counted as a new load.
        ASSERT_TRUE(
            runUntil([&] { return qobject_cast<Placeholder*>(shown.view->content()) != nullptr; }).satisfied)
            << testCase.name;
        QSignalSpy loading(session.get(), &ArchiveSession::isLoadingChanged);
        // Two ways of being shown again, one after the other: restored from minimised, then hidden
        // and shown. Each gives the view another chance to start a load.
        shown.window.window().showMinimized();
        shown.window.window().showNormal();
        shown.window.window().hide();
        shown.window.window().show();
        // Proves that showing the window again starts no load.
        testloop::runFor(std::chrono::milliseconds(100));
        EXPECT_EQ(loading.count(), 0) << testCase.name;
        // A load of the encrypted archive would ask for its password, so an open request gives
        // away a load as well.
        EXPECT_FALSE(bus.passwordRequest()) << testCase.name;
        EXPECT_TRUE(qobject_cast<Placeholder*>(shown.view->content())) << testCase.name;
    }
}

TEST_F(MacArchiveViewTest, CellsShowSizesKindsLinksLocksAndSearchParentsAsPlainText) {
    // One archive for several kinds of cell: a file in a folder, a symbolic link, and a name with
    // tags and an ampersand that must come out unchanged.
    std::vector<Entry> entries = {Entry::file("docs/readme.txt", "read me"),
                                  Entry::symlink("link", "docs/readme.txt"),
                                  Entry::file("<b>bold & more.txt", "x")};
    const auto session = fixture.loaded(fixture.write("cells.tar", entries, testsupport::spec("pax")));
    ShownView shown(fixture, session);
    MacArchiveView& view = *shown.view;
    const int link = rowOf(view, "link");
    ASSERT_GE(link, 0);
    // The target has a role of its own in the name column, so the name itself stays free of the
    // arrow and the path.
    EXPECT_EQ(cell(view, link, ArchiveColumn::name, ArchiveTableModel::LinkTargetRole),
              QStringLiteral("→ docs/readme.txt"));
    const int bold = rowOf(view, "<b>bold & more.txt");
    EXPECT_EQ(cell(view, bold, ArchiveColumn::name), QStringLiteral("<b>bold & more.txt"));
    EXPECT_EQ(cell(view, bold, ArchiveColumn::packed), QString()) << "a TAR entry has no packed size";
    EXPECT_EQ(cell(view, bold, ArchiveColumn::ratio), QString());
    EXPECT_EQ(cell(view, bold, ArchiveColumn::kind), QStringLiteral("TXT File"));
    EXPECT_EQ(cell(view, bold, ArchiveColumn::size), QStringLiteral("1 byte"));
    // In a folder listing the parent path stays empty, since every row would repeat the folder
    // shown. It is filled in during a search, as checked below.
    EXPECT_EQ(cell(view, rowOf(view, "docs"), ArchiveColumn::name, ArchiveTableModel::ParentPathRole),
              QString());

    view.searchField()->setText(QStringLiteral("READ"));
    // The link's target also contains "readme", but the link is not among the results: the search
    // looks at names. That leaves the file in "docs" as the only row.
    ASSERT_EQ(view.tableModel()->rowCount(), 1);
    EXPECT_EQ(cell(view, 0, ArchiveColumn::name, ArchiveTableModel::ParentPathRole), QStringLiteral("docs"));

    // Encrypted with AES-256. The names can be listed without the password, so the rows are there
    // and just marked as locked.
    const auto encrypted =
        fixture.loaded(fixture.write("locked.zip", {Entry::file("dir/secret.txt", "s")},
                                     testsupport::spec("zip", "", "zip:encryption=aes256", "pw")));
    ShownView locked(fixture, encrypted);
    EXPECT_FALSE(locked.view->tableModel()->index(0, 0).data(ArchiveTableModel::LockedRole).toBool())
        << "a folder";
    // The badge stands for the archive as a whole and shows even at the root, where the only row
    // is a folder without a lock.
    EXPECT_FALSE(locked.view->statusBar()->encryptedBadge()->isHidden());
    // Inside "dir" row 0 is the encrypted file, so the same index now has to carry the lock.
    locked.view->browser().open("dir");
    EXPECT_TRUE(locked.view->tableModel()->index(0, 0).data(ArchiveTableModel::LockedRole).toBool());
}

TEST_F(MacArchiveViewTest, HeadersSortExceptTheRatioColumn) {
    const auto session = fixture.loaded(
        fixture.write("sort.zip", {Entry::file("small.txt", "1"),
                                   Entry::file("large.txt", std::string(5000, 'x')), Entry::dir("folder")}));
    ShownView shown(fixture, session);
    MacArchiveView& view = *shown.view;
    QHeaderView* header = view.table()->header();
    // Moves the sort indicator as a click on the header would, which the view has to turn into a
    // new sort order.
    header->setSortIndicator(int(ArchiveColumn::size), Qt::DescendingOrder);
    EXPECT_EQ(view.browser().sortOrder().front(), (SortKey{ArchiveColumn::size, false}));
    // The folder stays in row 0 although the order is descending and "large.txt", with 5000 bytes,
    // is the largest file.
    EXPECT_EQ(cell(view, 0, ArchiveColumn::name), QStringLiteral("folder"));
    EXPECT_EQ(cell(view, 1, ArchiveColumn::name), QStringLiteral("large.txt"));
    // The header moves its indicator to any section it is told to, so the view has to put it back
    // on the size column. The sort order must not change on the way, or the arrow and the rows
    // would disagree.
    header->setSortIndicator(int(ArchiveColumn::ratio), Qt::AscendingOrder);
    EXPECT_EQ(header->sortIndicatorSection(), int(ArchiveColumn::size));
    EXPECT_EQ(view.browser().sortOrder().front(), (SortKey{ArchiveColumn::size, false}));
}

TEST_F(MacArchiveViewTest, KeysNavigateFoldersAndFocusTheSearch) {
    const auto session = fixture.loaded(fixture.write("keys.zip", {Entry::file("docs/img/a.png", "a")}));
    ShownView shown(fixture, session);
    MacArchiveView& view = *shown.view;
    view.table()->setFocus();
    // Return acts on the chosen row, so each step chooses one first. Row 0 is "docs" at the root
    // and "img" after "docs" has opened.
    view.table()->setCurrentIndex(view.tableModel()->index(0, 0));
    QTest::keyClick(view.table(), Qt::Key_Return);
    EXPECT_EQ(view.browser().folder(), "docs");
    view.table()->setCurrentIndex(view.tableModel()->index(0, 0));
    QTest::keyClick(view.table(), Qt::Key_Return);
    EXPECT_EQ(view.browser().folder(), "docs/img");
    EXPECT_EQ(view.breadcrumbBar()->componentTitles(), (QStringList{"docs", "img"}));
    // Goes up by one level, from "docs/img" to "docs", not back to the root.
    QTest::keyClick(view.table(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(view.browser().folder(), "docs");
    QTest::keyClick(view.table(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(view.searchField()->hasFocus());
    // Typed as keys instead of set as text, because Space on the table opens a preview: the space
    // has to reach the field and stay in the query.
    QTest::keyClicks(view.searchField(), QStringLiteral("a "));
    EXPECT_EQ(view.browser().query(), QStringLiteral("a ")) << "Space types into the search field";
}

TEST_F(MacArchiveViewTest, SpaceLooksAtTheSelectedFileAndDeleteRemovesTheSelectedRows) {
    const auto session = fixture.loaded(fixture.write(
        "space.zip", {Entry::file("a.txt", "a"), Entry::file("b.txt", "b"), Entry::file("c.txt", "c")}));
    ShownView shown(fixture, session);
    MacArchiveView& view = *shown.view;
    view.table()->setFocus();
    // Selects whole rows and drops any earlier selection, so the preview has exactly one file to
    // show.
    view.table()->selectionModel()->select(view.tableModel()->index(rowOf(view, "a.txt"), 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(view.table(), Qt::Key_Space);
    // The entry has to be extracted before it can be previewed, so the address appears some time
    // after the key; the long limit allows for a slow machine.
    ASSERT_TRUE(runUntil([&] { return view.actions().previewURL().has_value(); }, std::chrono::seconds(20))
                    .satisfied);
    EXPECT_EQ(view.actions().previewURL()->filename(), "a.txt");

    // Adds to the selection without clearing it, so "a.txt" and "b.txt" are both selected when
    // Delete is pressed.
    view.table()->selectionModel()->select(view.tableModel()->index(rowOf(view, "b.txt"), 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(view.table(), Qt::Key_Delete);
    // A loaded session starts at revision 1 and a finished edit raises it by one. Revision 2
    // therefore means that both rows went in a single edit.
    ASSERT_TRUE(runUntil([&] { return session->revision() == 2; }, std::chrono::seconds(20)).satisfied);
    EXPECT_EQ(view.tableModel()->rowCount(), 1);
    EXPECT_EQ(cell(view, 0, ArchiveColumn::name), QStringLiteral("c.txt"));
    EXPECT_TRUE(view.browser().selection().empty()) << "the deleted rows left the selection";
}

// The edit check of a large archive takes a moment before any card shows: a second Delete meanwhile
// must not start a second edit, which would find the archive locked and say so.
TEST_F(MacArchiveViewTest, DeleteTwiceQuicklyDeletesOnceWithoutAnAlert) {
    // Random bytes hardly compress, so the 16 MiB entry (16 << 20 = 16,777,216 bytes) keeps the
    // edit busy long enough for the second key press to fall into it.
    const auto session = fixture.loaded(
        fixture.write("twice.zip", {Entry::file("a.txt", "a"), Entry::file("b.txt", "b"),
                                    Entry::file("c.bin", testsupport::randomBytes(16 << 20))}));
    ShownView shown(fixture, session);
    MacArchiveView& view = *shown.view;
    view.table()->setFocus();
    view.table()->selectionModel()->select(view.tableModel()->index(rowOf(view, "a.txt"), 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Nothing waits between the two presses, so the second arrives while the first is still being
    // dealt with.
    QTest::keyClick(view.table(), Qt::Key_Delete);
    QTest::keyClick(view.table(), Qt::Key_Delete);
    // The end of the edit is awaited as well as the new revision, so the pause below looks only
    // for something that starts afterwards.
    ASSERT_TRUE(
        runUntil([&] { return session->revision() == 2 && !session->isEditing(); }, std::chrono::seconds(30))
            .satisfied);
    testloop::runFor(std::chrono::milliseconds(200)); // proves that no second edit follows, nor its alert
    EXPECT_FALSE(fixture.model().bus().alert()) << fixture.model().bus().alert()->message.toStdString();
    // A second edit would have made it 3. The two rows left are "b.txt" and the large file.
    EXPECT_EQ(session->revision(), 2);
    EXPECT_EQ(view.tableModel()->rowCount(), 2);
}

// Rows a search hides stay selected, but Delete leaves them alone: with "alpha" selected and the
// search showing only beta.txt, nothing is selected that the user can see.
TEST_F(MacArchiveViewTest, DeleteLeavesRowsTheSearchHides) {
    const auto session = fixture.loaded(
        fixture.write("hidden.zip", {Entry::file("alpha/one.txt", "1"), Entry::file("beta.txt", "b")}));
    ShownView shown(fixture, session);
    MacArchiveView& view = *shown.view;
    view.table()->setFocus();
    // Selected before the search begins, while "alpha" still has a row; the query "beta" then
    // takes that row away.
    view.table()->selectionModel()->select(view.tableModel()->index(rowOf(view, "alpha"), 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(view.table(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(view.searchField(), QStringLiteral("beta"));
    ASSERT_EQ(view.tableModel()->rowCount(), 1);
    EXPECT_FALSE(view.table()->selectionModel()->hasSelection());
    // The label counts the two files of the archive and says nothing of a selection the user
    // cannot see.
    EXPECT_TRUE(view.statusBar()->countsLabel()->text().startsWith(QStringLiteral("2 files, ")))
        << view.statusBar()->countsLabel()->text().toStdString();
    // Focus goes back to the table first, since Delete in the search field would edit the query.
    view.table()->setFocus();
    QTest::keyClick(view.table(), Qt::Key_Delete);
    // Both checks are needed: no edit is running, and none has already finished, which would have
    // raised the revision from 1 to 2.
    EXPECT_FALSE(session->isEditing()) << "no edit was started";
    EXPECT_EQ(session->revision(), 1);
}

TEST_F(MacArchiveViewTest, FilesDroppedOnTheWindowAreAddedToTheFolderShown) {
    const auto session = fixture.loaded(fixture.write("drop.zip", {Entry::file("docs/img/a.png", "a")}));
    ShownView shown(fixture, session);
    MacArchiveView& view = *shown.view;
    // Files go to the folder open at the time of the drop, so it is opened before the drag enters.
    view.browser().open("docs/img");
    const fs::path dropped = fixture.folder() / "added.txt";
    testsupport::writeFile(dropped, "added");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped.string()))});
    const QPoint middle = view.rect().center();

    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Delivered directly to the view and handled before the call returns, so the highlight and the
    // overlay text can be checked at once.
    QApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(view.dropTargeted());
    EXPECT_EQ(view.dropOverlay()->text(), QStringLiteral("Add to docs/img"));
    QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(view.dropTargeted());
    // Looks for the full path, which proves that the file went into the open folder: at the root
    // it would be "added.txt".
    ASSERT_TRUE(
        runUntil([&] { return rowOf(view, "docs/img/added.txt") >= 0; }, std::chrono::seconds(20)).satisfied);
    // The table is filled again after the edit, and that must not send the user back to the root.
    EXPECT_EQ(view.browser().folder(), "docs/img");
}

TEST_F(MacArchiveViewTest, DroppedFilesKeepEveryByteOfTheirNames) {
    // A TAR header holds a name as plain bytes, so the name with the byte 0xE9, which is not
    // UTF-8, can be stored as it is.
    const auto session = fixture.loaded(
        fixture.write("drop.tar", {Entry::file("old.txt", "old")}, testsupport::spec("ustar")));
    ShownView shown(fixture, session);
    MacArchiveView& view = *shown.view;
    std::vector<fs::path> files;
    for (const std::string& name : uitest::namesOfEveryKind()) {
        // The files lie in a subfolder on disk, yet the rows are looked up by name alone: an added
        // file keeps its own name and not the path it came from.
        files.push_back(fixture.folder() / "dropped" / name);
        testsupport::writeFile(files.back(), name);
    }
    const auto data = uitest::foreignDragOf(files);
    const QPoint middle = view.rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(middle, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // One drop is one edit, so revision 2 is reached when all the files are in, not once for each.
    ASSERT_TRUE(runUntil([&] { return session->revision() == 2; }, std::chrono::seconds(20)).satisfied);
    EXPECT_FALSE(fixture.model().bus().alert());
    for (const std::string& name : uitest::namesOfEveryKind())
        EXPECT_GE(rowOf(view, name), 0) << name;
}

TEST_F(MacArchiveViewTest, TheOverlayNamesTheArchiveAtTheRootAndDropsOfNonFilesAreRefused) {
    ShownView shown(fixture, fixture.loaded(fixture.write("root.zip", {Entry::file("a.txt", "a")})));
    MacArchiveView& view = *shown.view;
    QMimeData files;
    // Only the overlay is tested with this file: the drag leaves again and nothing is dropped.
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/etc/hostname"))});
    QDragEnterEvent enter(view.rect().center(), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    EXPECT_EQ(view.dropOverlay()->text(), QStringLiteral("Add to root.zip"));
    // Turns the highlight off before the next drag, so that a highlight after the web address
    // could come only from that one.
    QDragLeaveEvent leave;
    QApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.dropTargeted());

    QMimeData web;
    // A web address is a URL too but names no local file, so a check for URLs alone would let it
    // through.
    web.setUrls({QUrl(QStringLiteral("https://example.org/a.txt"))});
    QDragEnterEvent remote(view.rect().center(), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &remote);
    EXPECT_FALSE(remote.isAccepted());
    EXPECT_FALSE(view.dropTargeted());
}

TEST_F(MacArchiveViewTest, AnEditKeepsTheFolderTheScrollPositionAndTheSelection) {
    // Enough rows that the table has to scroll; with a few, the position would be 0 before and
    // after the edit.
    std::vector<Entry> entries;
    for (int index = 0; index < 300; ++index)
        entries.push_back(Entry::file("many/file" + std::to_string(index) + ".txt", "x"));
    const auto session = fixture.loaded(fixture.write("many.zip", entries));
    ShownView shown(fixture, session);
    MacArchiveView& view = *shown.view;
    view.browser().open("many");
    // The row number is used only for selecting and scrolling. After the edit the selection is
    // compared by path, because removing a file can shift the rows below it.
    const int selected = rowOf(view, "many/file250.txt");
    view.table()->selectionModel()->select(view.tableModel()->index(selected, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view.table()->scrollTo(view.tableModel()->index(selected, 0), QAbstractItemView::PositionAtTop);
    const int scroll = view.table()->verticalScrollBar()->value();
    // Stops the test if nothing was scrolled, since an unchanged 0 would prove nothing about
    // keeping the position.
    ASSERT_GT(scroll, 0);
    EXPECT_EQ(view.browser().selection(), std::vector<std::string>{"many/file250.txt"});

    // Removes one file, which is not the selected one, so 300 rows become 299. The result is held
    // but not awaited; the revision tells when the edit is done.
    [[maybe_unused]] auto edit =
        session->modify(QStringLiteral("Deleting"), {"many/file3.txt"}, {}, {}, "", {});
    ASSERT_TRUE(runUntil([&] { return session->revision() == 2; }, std::chrono::seconds(20)).satisfied);
    EXPECT_EQ(view.browser().folder(), "many");
    EXPECT_EQ(view.tableModel()->rowCount(), 299);
    EXPECT_EQ(view.table()->verticalScrollBar()->value(), scroll);
    EXPECT_EQ(view.browser().selection(), std::vector<std::string>{"many/file250.txt"});
    // The browser's list of paths and the table's selected rows are kept apart, so both are
    // checked: the highlighted row has to be the same file as before.
    const QList<int> rows = selectedRows(*view.table());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(cell(view, rows.front(), ArchiveColumn::name), QStringLiteral("file250.txt"));
}

TEST_F(MacArchiveViewTest, ADragBeingPreparedShowsBusyAndEscapeCancelsIt) {
    // Large and hard to compress, so that the extraction is still running when the busy state is
    // checked and Escape is pressed.
    const auto session = fixture.loaded(
        fixture.write("big.zip", {Entry::file("big.bin", testsupport::randomBytes(16 << 20))}));
    ShownView shown(fixture, session);
    MacArchiveView& view = *shown.view;
    view.table()->selectAll();
    // A QPointer turns null by itself when the object is deleted, so the test never holds an
    // address that has gone.
    QPointer<DragExtraction> extraction = view.startDragExtraction(view.browser().selectedNodes());
    EXPECT_TRUE(view.statusBar()->countsLabel()->isHidden()) << "the busy state stands in for the counts";
    view.table()->setFocus();
    QTest::keyClick(view.table(), Qt::Key_Escape);
    // A cancelled extraction counts as finished too, so this wait ends without the file having
    // been written out in full.
    ASSERT_TRUE(runUntil([&] { return extraction->isFinished(); }).satisfied);
    // Asks for the files as a drop target would. After the cancel there are none to hand over, not
    // even a partial one.
    EXPECT_TRUE(DraggedEntriesMimeData(extraction).urls().isEmpty());
    EXPECT_FALSE(view.statusBar()->countsLabel()->isHidden());
}

// A drag takes its extraction along when the platform lets it go: the busy state ends however that
// happens, and a drop target that was still waiting for the files is reported as having given up.
TEST_F(MacArchiveViewTest, ADragThatEndsBeforeItsFilesAreReadyEndsTheBusyState) {
    const auto session = fixture.loaded(
        fixture.write("big.zip", {Entry::file("big.bin", testsupport::randomBytes(16 << 20))}));
    ShownView shown(fixture, session);
    MacArchiveView& view = *shown.view;
    view.table()->selectAll();
    const UIBus& bus = fixture.model().bus();
    // The counts are hidden while a drag is being prepared, so their label tells whether the view
    // is busy.
    const auto busy = [&] { return view.statusBar()->countsLabel()->isHidden(); };

    // Dropped on nothing: the drag ends at once, and Qt deletes it.
    emit view.table()->dragRequested();
    EXPECT_TRUE(runUntil([&] { return !busy(); }).satisfied);
    // No target was waiting for the files, so there is nobody to tell that they took too long.
    EXPECT_FALSE(bus.toast());

    // The drag goes (Escape during the drag, or a target that is done) while no target waits.
    auto* drag = new QObject;
    // A plain QObject takes the place of the platform's drag, so the test decides when it goes.
    QPointer<DragExtraction> extraction = view.startDragExtraction(view.browser().selectedNodes());
    // From here on the extraction goes with `drag`: deleting that object deletes the extraction.
    extraction->attachTo(drag);
    EXPECT_TRUE(busy());
    delete drag;
    // Checked right after the deletion, with no event loop in between: the extraction goes and the
    // busy state ends within the `delete` itself.
    EXPECT_FALSE(extraction);
    EXPECT_FALSE(busy());
    EXPECT_FALSE(bus.toast());

    // A target waits for the files and gives up before they are ready: the platform lets the drag go.
    drag = new QObject;
    extraction = view.startDragExtraction(view.browser().selectedNodes());
    extraction->attachTo(drag);
    // Has to be set before the files are asked for. Asking waits in an event loop until they are
    // ready, and the timer fires inside that wait, so the drag disappears while the target is
    // still waiting.
    QTimer::singleShot(0, &view, [drag] { drag->deleteLater(); });
    // Comes back empty instead of waiting on for an extraction that no longer exists.
    EXPECT_TRUE(DraggedEntriesMimeData(extraction).urls().isEmpty());
    EXPECT_FALSE(extraction);
    EXPECT_FALSE(busy());
    // Unlike in the two cases above, a target was waiting here, so the user is told, with the name
    // of the file.
    ASSERT_TRUE(bus.toast());
    EXPECT_EQ(bus.toast()->text, QStringLiteral("“big.bin” took too long to prepare. Use Extract instead."));
}

// The offscreen platform ends every drag at once without a drop, as a drag released over nothing or
// cancelled with Escape ends: its copy goes, whether the extraction had finished by then or not.
TEST_F(MacArchiveViewTest, ADragThatEndsWithoutADropLeavesNoCopy) {
    const auto session = fixture.loaded(fixture.write("a.zip", {Entry::file("notes.txt", "notes")}));
    ShownView shown(fixture, session);
    MacArchiveView& view = *shown.view;
    view.table()->selectAll();
    QThreadPool::globalInstance()->waitForDone(); // what earlier drags left has settled
    // Compared by the names in the temporary folder, so copies that were there before do not count
    // against this test.
    const auto before = testsupport::sortedNamesIn(tempRoot());
    // Several rounds, because the extraction may end before or after the drag, and either order
    // has to clean up its copy.
    for (int drag = 0; drag < 3; ++drag) {
        emit view.table()->dragRequested();
        // First the busy state has to end, then the thread pool has to run empty: a copy may still
        // be on its way out when the counts are back.
        ASSERT_TRUE(runUntil([&] { return !view.statusBar()->countsLabel()->isHidden(); }).satisfied);
        QThreadPool::globalInstance()->waitForDone();
    }
    EXPECT_EQ(testsupport::sortedNamesIn(tempRoot()), before);
}

// Without the password, a drag out of an encrypted archive would deliver nothing: the password is
// asked for instead, and the next drag brings the file.
TEST_F(MacArchiveViewTest, DraggingAnEncryptedEntryBeforeItsPasswordIsKnownAsksForItFirst) {
    // The name can be listed without the password, so there is a row to drag although its content
    // cannot be read yet.
    const auto session = fixture.loaded(fixture.write("secret.zip", {Entry::file("secret.txt", "hidden")},
                                                      testsupport::spec("zip", "", "zip:encryption=aes256", "pw")));
    ShownView shown(fixture, session);
    MacArchiveView& view = *shown.view;
    view.table()->selectAll();
    UIBus& bus = fixture.model().bus();
    emit view.table()->dragRequested();
    // Answers the prompt that the drag has brought up, this time with the right password.
    ASSERT_TRUE(runUntil([&] { return answerShownPassword(bus, QStringLiteral("pw")); }).satisfied);
    // The drag is over by the time the password is accepted, so the files cannot be delivered to
    // it; the toast asks for another one.
    ASSERT_TRUE(runUntil([&] { return bus.toast().has_value(); }).satisfied);
    EXPECT_EQ(bus.toast()->text, QStringLiteral("Password accepted. Drag “secret.txt” again."));
    // The session keeps the password, which is why the second drag below needs no prompt.
    EXPECT_EQ(session->password(), std::optional<std::string>("pw"));

    QPointer<DragExtraction> extraction = view.startDragExtraction(view.browser().selectedNodes());
    // Waits for the extraction to end, then gives the address of the copy on disk.
    const QList<QUrl> urls = DraggedEntriesMimeData(extraction).urls();
    ASSERT_EQ(urls.size(), 1);
    // Reading the copy proves that it was decrypted: a name alone would look right even with the
    // wrong content.
    EXPECT_EQ(testsupport::readFile(urls.front().toLocalFile().toStdString()), "hidden");
}

} // namespace
