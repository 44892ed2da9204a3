/*
 * Shows the share menu over a real window and triggers its two actions: the one at index 0 puts
 * the files on the clipboard as file URLs, the one at index 1 runs xdg-email with an --attach for
 * each file. The fixture must show and activate the window first, since the tests look for the
 * menu among that window's children. Mail results arrive later, so those tests run the event loop
 * until the program has run or the failure callback has set its flag.
 */
#include "FileUrl.h"
#include "ShareMenu.h"
#include "TestLoop.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Platform::ShareMenu;
using testsupport::TempDir;

namespace {

class ShareMenuTest : public testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_EQ(QApplication::activeWindow(), &window);
    }
    void TearDown() override {
        for (QMenu* menu : window.findChildren<QMenu*>())
            menu->close();
        // Deletions put off with deleteLater wait for an event loop, and none runs between tests,
        // so they are carried out here.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Adds a failure without ending the test and returns null, so callers assert the pointer
    // before they use it.
    QMenu* shownMenu() {
        QMenu* menu = window.findChild<QMenu*>();
        if (!menu)
            ADD_FAILURE() << "no menu was shown";
        return menu;
    }

    QWidget window;
    ShareMenu picker;
    const std::vector<fs::path> files = {"/home/u/b.zip", "/home/u/a folder"};
};

} // namespace

TEST(ShareMenuWithoutWindow, ShowsNothing) {
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    Platform::ShareMenu().show({"/home/u/a.zip"}, {});
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QMenu*>(widget), nullptr);
}

TEST_F(ShareMenuTest, OpensBelowTheTopOfTheWindowAndCopiesTheFilesAsURIs) {
    picker.show(files, {});
    QMenu* menu = shownMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    // Half of the window's width of 400 is 200, and the menu opens 40 below the top.
    EXPECT_EQ(menu->pos(), window.mapToGlobal(QPoint(200, 40)));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Copy");
    EXPECT_EQ(menu->actions()[1]->text(), "Send by Email…");

    menu->actions()[0]->trigger();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->hasFormat("text/uri-list"));
    EXPECT_EQ(copied->urls(),
              (QList<QUrl>{QUrl::fromLocalFile("/home/u/b.zip"), QUrl::fromLocalFile("/home/u/a folder")}));
}

// A name that is not UTF-8 reaches the clipboard byte for byte.
TEST_F(ShareMenuTest, CopiesANameThatIsNotUtf8WithEveryByte) {
    const fs::path file = "/home/u/caf\xE9.zip";
    picker.show({file}, {});
    QMenu* menu = shownMenu();
    ASSERT_TRUE(menu);
    menu->actions()[0]->trigger();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->data("text/uri-list").trimmed(), "file:///home/u/caf%E9.zip");
    ASSERT_EQ(copied->urls().size(), 1);
    EXPECT_EQ(Platform::pathFromFileUrl(copied->urls().front()), file);
}

TEST_F(ShareMenuTest, SendByEmailAttachesEveryFile) {
    bool failed = false;
    {
        const testsupport::ProgramOnPath xdgEmail("xdg-email");
        picker.show(files, [&] { failed = true; });
        QMenu* menu = shownMenu();
        ASSERT_TRUE(menu);
        menu->actions()[1]->trigger();
        ASSERT_TRUE(testloop::runUntil([&] { return xdgEmail.ran(); }).satisfied);
        EXPECT_EQ(xdgEmail.arguments(), "--attach\n/home/u/b.zip\n--attach\n/home/u/a folder\n");
    }
    // The condition never holds, so this waits the full 200 ms and gives a late failure callback
    // time to show up.
    testloop::runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(failed) << "xdg-email ended with 0";
}

// No email application: xdg-email ends with a failure status (3: no method available), or is missing.
TEST_F(ShareMenuTest, SendByEmailReportsThatNoEmailApplicationStarted) {
    // The empty optional stands for no xdg-email at all, so ran() has to be false in that round.
    for (const std::optional<int> exitCode : {std::optional<int>(3), std::optional<int>()}) {
        SCOPED_TRACE(exitCode ? "xdg-email fails" : "no xdg-email");
        const testsupport::ProgramOnPath xdgEmail("xdg-email", exitCode);
        bool failed = false;
        picker.show(files, [&] { failed = true; });
        QMenu* menu = shownMenu();
        ASSERT_TRUE(menu);
        menu->actions()[1]->trigger();
        EXPECT_TRUE(testloop::runUntil([&] { return failed; }).satisfied);
        EXPECT_EQ(xdgEmail.ran(), exitCode.has_value());
        // shownMenu() takes a single child menu, so the first round's must be gone before the
        // second opens its own.
        menu->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
