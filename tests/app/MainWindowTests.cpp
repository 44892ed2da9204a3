// The application's window: its title and sizes, the menu commands with their shortcuts and enabling,
// and the About panel.

#include "AboutDialog.h"
#include "AppModel.h"
#include "ArchiveCommands.h"
#include "DisplayText.h"
#include "MacArchiveView.h"
#include "MacHomeView.h"
#include "OmbrixApp.h"
#include "RootView.h"
#include "ScriptedOpenPanel.h"
#include "TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

class MainWindowTest : public testing::Test {
protected:
    MainWindowTest() {
        window.show();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowExposed(&window);
    }

    fs::path archive(const std::string& name) {
        const fs::path path = dir / name;
        writeArchive(path, {Entry::file("a.txt", "alpha")});
        return path;
    }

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
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(model.macSessions().isEmpty());

    model.open(archive("a.zip"));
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
    writeArchive(big, {Entry::file("big.bin", randomBytes(8 << 20))});
    model.open(big);
    const std::shared_ptr<ArchiveSession> session = model.macSessions().last();
    auto* view = qobject_cast<MacArchiveView*>(window.rootView()->content());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->listing() != nullptr; }, 20000));

    auto extracting = session->extract(dir / "out", std::nullopt, "", OverwriteMode::keepBoth);
    EXPECT_FALSE(window.closeArchiveAction()->isEnabled());
    EXPECT_FALSE(view->commands().close()->isEnabled());
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(model.macSessions().size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session->isBusy(); }, 20000));
    EXPECT_TRUE(fs::exists(dir / "out" / "big.bin")) << "the extraction ran to its end";

    EXPECT_TRUE(window.closeArchiveAction()->isEnabled());
    EXPECT_TRUE(view->commands().close()->isEnabled());
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(model.macSessions().isEmpty());
}

TEST_F(MainWindowTest, NewArchivePresentsTheSheetOnlyForChosenFiles) {
    modeltest::ScriptedOpenPanel panel;
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_FALSE(model.pendingCreate());
    EXPECT_EQ(window.rootView()->newArchiveSheet(), nullptr);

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
    EXPECT_EQ(model.pendingExtract(), std::optional<fs::path>(a));
    ASSERT_NE(window.rootView()->extractSheet(), nullptr);
    window.rootView()->extractSheet()->reject();
    EXPECT_FALSE(model.pendingExtract());
}

TEST(AboutDialogTest, ShowsNameVersionAndCredits) {
    AboutDialog about;
    EXPECT_EQ(about.windowTitle(), "About Ombrix");
    EXPECT_EQ(about.versionLabel()->text(), "Version " + QString::fromStdString(appVersion()));
    EXPECT_EQ(about.creditsLabel()->text(), "Created by Ruvelko\nArchive manager for Linux");
    EXPECT_EQ(about.creditsLabel()->font().pixelSize(), 11);
}
