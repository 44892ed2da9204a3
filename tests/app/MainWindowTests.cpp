// The application's window: its title and sizes, the menu commands with their shortcuts and enabling,
// and the About panel.

#include "AboutDialog.h"
#include "AppModel.h"
#include "DisplayText.h"
#include "OmbrixApp.h"
#include "RootView.h"
#include "ScriptedOpenPanel.h"
#include "TestLoop.h"
#include "TestSupport.h"
#include "archive/ArchiveCommands.h"
#include "archive/MacArchiveView.h"
#include "home/HomeDropZone.h"
#include "home/MacHomeView.h"
#include "home/RecentsPane.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// Gives each test a fresh model with a shown, active window over it. The window holds on to the
// model, so the model is declared before it and is destroyed after it.
class MainWindowTest : public testing::Test {
protected:
    MainWindowTest() {
        window.show();
        // Shortcuts reach only the active window, so without this the key clicks in the tests
        // could go unheard.
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowExposed(&window);
    }

    fs::path archive(const std::string& name) {
        const fs::path path = dir / name;
        writeArchive(path, {Entry::file("a.txt", "alpha")});
        return path;
    }

    // Turns a menu into comparable text: "-" for a separator, otherwise the title, a tab and the
    // shortcut. An action without a shortcut ends in the bare tab, as "About Ombrix\t" does. The
    // title has to match with its ampersand, and an unknown one gives an empty list.
    QStringList menuItems(const QString& menuTitle) {
        QStringList items;
        for (QAction* menu : window.menuBar()->actions()) {
            if (menu->text() != menuTitle)
                continue;
            for (QAction* action : menu->menu()->actions())
                items << (action->isSeparator() ? "-"
                                                : action->text() + "\t" + action->shortcut().toString());
        }
        return items;
    }

    TempDir dir;
    AppModel model;
    OmbrixApp window{model};
};

} // namespace

TEST_F(MainWindowTest, OpensAtItsDefaultSizeAndCannotBeMadeSmaller) {
    EXPECT_EQ(window.windowTitle(), "Ombrix");
    EXPECT_EQ(window.size(), QSize(1080, 680));
    EXPECT_EQ(window.minimumSize(), QSize(760, 460));
    // Qt holds a resize to the minimum size, so asking for 300 by 200 ends at 760 by 460.
    window.resize(300, 200);
    EXPECT_EQ(window.size(), QSize(760, 460));
}

TEST_F(MainWindowTest, MenusHoldTheCommandsWithTheirShortcuts) {
    EXPECT_EQ(menuItems("&File"),
              QStringList({"Open Archive…\tCtrl+O", "New Archive…\tCtrl+N", "Extract Archive…\tCtrl+Shift+E",
                           "-", "Close Archive\tCtrl+W", "-", "Quit\tCtrl+Q"}));
    EXPECT_EQ(menuItems("&Help"), QStringList({"About Ombrix\t"}));
}

TEST_F(MainWindowTest, CloseArchiveIsEnabledExactlyWhileAnArchiveIsOpen) {
    EXPECT_FALSE(window.closeArchiveAction()->isEnabled());
    // With nothing open the shortcut belongs to a disabled action and must do nothing.
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(model.macSessions().isEmpty());

    model.open(archive("a.zip"));
    // Checked straight after open() without running the event loop: the command and the title have
    // to follow the model at once, not when the listing arrives.
    EXPECT_TRUE(window.closeArchiveAction()->isEnabled());
    EXPECT_EQ(window.windowTitle(), "a.zip");
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(model.macSessions().isEmpty());
    EXPECT_FALSE(window.closeArchiveAction()->isEnabled());
    EXPECT_NE(qobject_cast<MacHomeView*>(window.rootView()->content()), nullptr);
    EXPECT_EQ(window.windowTitle(), "Ombrix");
}

// Closing the archive under the progress card would cancel its operation without a word: while an
// operation of the archive shown runs, Close Archive and the window's back button are disabled.
TEST_F(MainWindowTest, CloseArchiveWaitsForTheOperationOfTheArchiveShown) {
    const fs::path big = dir / "big.zip";
    // 8 << 20 is 8 MiB, and random bytes hardly compress, so the extraction has real work to do.
    writeArchive(big, {Entry::file("big.bin", randomBytes(8 << 20))});
    model.open(big);
    // The shared pointer keeps the session alive after the model has closed it, so the waits below
    // can go on asking it.
    const std::shared_ptr<ArchiveSession> session = model.macSessions().last();
    auto* view = qobject_cast<MacArchiveView*>(window.rootView()->content());
    ASSERT_NE(view, nullptr);
    // The listing is read in the background, so the test lets it arrive before it starts an
    // operation.
    ASSERT_TRUE(testloop::runUntil([&] { return session->listing() != nullptr; }, std::chrono::seconds(20))
                    .satisfied);

    auto extracting = session->extract(dir / "out", std::nullopt, "", OverwriteMode::keepBoth);
    // Both ways to close must be off as soon as extract() has returned; no event loop runs in
    // between.
    EXPECT_FALSE(window.closeArchiveAction()->isEnabled());
    EXPECT_FALSE(view->commands().close()->isEnabled());
    // The shortcut is tried as well as the enabled state: the session must still be there, and the
    // extracted file below shows that nothing was cancelled.
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(model.macSessions().size(), 1);
    ASSERT_TRUE(testloop::runUntil([&] { return !session->isBusy(); }, std::chrono::seconds(20)).satisfied);
    EXPECT_TRUE(fs::exists(dir / "out" / "big.bin")) << "the extraction ran to its end";

    // Nothing waits between the end of the operation and this check, so the commands have to come
    // back together with the session's idle state.
    EXPECT_TRUE(window.closeArchiveAction()->isEnabled());
    EXPECT_TRUE(view->commands().close()->isEnabled());
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(model.macSessions().isEmpty());
}

TEST_F(MainWindowTest, NewArchivePresentsTheSheetOnlyForChosenFiles) {
    modeltest::ScriptedOpenPanel panel;
    // The panel has no answer yet, so this request brings no files, and neither a pending archive
    // nor a sheet may result.
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_FALSE(model.pendingCreate());
    EXPECT_EQ(window.rootView()->newArchiveSheet(), nullptr);

    // This file is never written to disk; presenting the sheet depends on the chosen paths alone.
    const std::vector<fs::path> chosen{dir / "a.txt"};
    panel.answer(chosen);
    window.newArchiveAction()->trigger();
    EXPECT_EQ(model.pendingCreate(), std::optional<std::vector<fs::path>>(chosen));
    EXPECT_NE(window.rootView()->newArchiveSheet(), nullptr);
    window.rootView()->newArchiveSheet()->reject();
}

TEST_F(MainWindowTest, OpenAndExtractAskForOneArchive) {
    modeltest::ScriptedOpenPanel panel;
    const fs::path a = archive("a.zip");
    panel.answer(std::vector<fs::path>{a});
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(model.macSessions().size(), 1);
    EXPECT_EQ(window.windowTitle(), "a.zip");

    panel.answer(std::vector<fs::path>{a});
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    // Extract only records the archive as pending and shows a sheet for it. Rejecting that sheet
    // has to clear the record again, as the last line checks.
    EXPECT_EQ(model.pendingExtract(), std::optional<fs::path>(a));
    ASSERT_NE(window.rootView()->extractSheet(), nullptr);
    window.rootView()->extractSheet()->reject();
    EXPECT_FALSE(model.pendingExtract());
}

namespace {

// What of `widget` does not show: a label cut short (narrower than its line, or, wrapping, lower than
// its lines) or a button narrower than its title; empty when all of it shows.
QString cutShort(const QWidget& widget) {
    // A wrapping label is judged by the height its text needs at the present width, a single line
    // by its preferred width: 80 pixels wide with a hint of 95 counts as cut and returns its text.
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        const bool cut = label->wordWrap() ? label->height() < label->heightForWidth(label->width())
                                           : label->width() < label->sizeHint().width();
        return cut ? label->text() : QString();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return button->width() < button->sizeHint().width() ? button->text() : QString();
    return {};
}

} // namespace

// Made as small as it goes, the home window shows every part of its drop zone inside the frame and
// whole (the long lines wrap), and the recent archives' rows end where the list's scroll bar, which
// came with the smaller size, begins.
TEST_F(MainWindowTest, AtItsSmallestSizeTheHomeWindowShowsEverythingWholeAndInside) {
    // Twelve archives are enough to overflow the list at the smallest size, which the wait for the
    // scroll bar confirms.
    QList<Recents::Item> items;
    for (int i = 0; i < 12; ++i) {
        const fs::path path = archive("archive " + std::to_string(i) + ".zip");
        items.append(Recents::Item{QString::fromStdString(path.string()), path});
    }
    model.recents().setItems(items);
    // A second window on the same model, because the fixture's own was built before the recents
    // were set.
    OmbrixApp narrow(model); // started with these recents
    narrow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&narrow));
    auto* home = qobject_cast<MacHomeView*>(narrow.rootView()->content());
    ASSERT_TRUE(home);
    const QListWidget* list = home->recentsPane()->list();
    // Shrinks the window after it was shown, so the rows are first laid out for the larger size
    // and have to give way when the scroll bar appears.
    narrow.resize(OmbrixApp::minimumWindowSize);
    // Laid out for the smaller size once the recent archives no longer fit in their list.
    ASSERT_TRUE(testloop::runUntil([&] { return list->verticalScrollBar()->isVisible(); }).satisfied)
        << "more recent archives than fit";
    ASSERT_EQ(narrow.size(), QSize(760, 460));

    const HomeDropZone* zone = home->dropZone();
    const int inset = HomeDropZone::frameInset;
    const QRect frame = zone->rect().adjusted(inset, inset, -inset, -inset);
    // The search goes through all levels, so a widget may sit inside another child; mapTo brings
    // its corner into the zone's coordinates before it is compared with the frame.
    for (const QWidget* child : zone->findChildren<QWidget*>()) {
        // Parts that are hidden within the zone have no meaningful place and are passed over.
        if (!child->isVisibleTo(zone))
            continue;
        const QRect placed(child->mapTo(zone, QPoint(0, 0)), child->size());
        const QString name = QString::fromLatin1(child->metaObject()->className()) + " " + cutShort(*child);
        EXPECT_TRUE(frame.contains(placed)) << name.toStdString() << " lies across the frame";
        EXPECT_EQ(cutShort(*child), QString()) << "cut short";
    }

    for (int row = 0; row < list->count(); ++row) {
        const QWidget* shown = list->itemWidget(list->item(row));
        if (shown->isVisible()) {
            // Item widgets are children of the viewport, so both edges share one coordinate
            // system. QRect::right() is the last pixel inside, 199 for a width of 200 from 0, so a
            // row may end flush with the viewport.
            EXPECT_LE(shown->geometry().right(), list->viewport()->rect().right()) << "row " << row;
        }
    }
}

TEST(AboutDialogTest, ShowsNameVersionAndCredits) {
    AboutDialog about;
    EXPECT_EQ(about.windowTitle(), "About Ombrix");
    // Compared with appVersion() and not with a fixed number, so this check survives a new
    // version.
    EXPECT_EQ(about.versionLabel()->text(), "Version " + QString::fromStdString(appVersion()));
    EXPECT_EQ(about.creditsLabel()->text(), "Created by Ruvelko\nArchive manager for Linux");
    // pixelSize() is -1 for a font set in points, so this also demands that the size is given in
    // pixels.
    EXPECT_EQ(about.creditsLabel()->font().pixelSize(), 11);
}
