// Quit ends the application whatever window is open: the preview window and the sheets, which leave
// their closing to their presenters, no longer cancel it, however the quit is asked for (Quit in the
// menu, its shortcut, QCoreApplication::quit, SIGTERM). The windows go, and the drain then ends the work as
// before.

#include "AppModel.h"
#include "OmbrixApp.h"
#include "QtOpenPanel.h"
#include "QuitRequests.h"
#include "RootView.h"
#include "TerminationSignals.h"
#include "TestLoop.h"
#include "TestSupport.h"
#include "WorkDrain.h"
#include "archive/ArchiveCommands.h"
#include "archive/MacArchiveView.h"
#include "sheets/ArchiveSheets.h"
#include "sheets/PreviewWindow.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <functional>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// The application's window over an open archive, with the program's quit handling.
class QuitFixture {
public:
    QuitFixture() {
        Platform::setOpenPanel(&openPanel);
        writeArchive(dir / "plain.zip", {Entry::file("a.txt", "alpha"), Entry::file("b.txt", "beta")});
        writeFile(dir / "a.txt", "alpha");
        window.show();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowExposed(&window);
        model.open(dir / "plain.zip");
    }
    ~QuitFixture() { Platform::setOpenPanel(nullptr); }

    // The archive window, once its listing is there.
    MacArchiveView* archiveView() {
        auto* view = qobject_cast<MacArchiveView*>(window.findChild<RootView*>()->content());
        EXPECT_TRUE(view &&
                    testloop::runUntil([view] { return view->session()->listing() != nullptr; }).satisfied);
        return view;
    }

    ArchiveSheets& sheets() {
        MacArchiveView* view = archiveView();
        return *ArchiveSheets::attach(view, view->actions());
    }

    // Runs the event loop until a quit ends it: 0, or 1 when the quit was given up and the loop had to
    // be ended from outside.
    static int runUntilQuit() {
        QTimer lostQuit;
        lostQuit.setSingleShot(true);
        QObject::connect(&lostQuit, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        lostQuit.start(5000);
        return QCoreApplication::exec();
    }

    static void expectNoWindowShows() {
        for (const QWidget* window : QApplication::topLevelWidgets())
            EXPECT_FALSE(window->isVisible()) << window->metaObject()->className() << " still shows";
    }

    // Ctrl+Q where the keyboard is: in the modal window when one is up, else in the active window.
    static void pressCtrlQ() {
        QWidget* target = QApplication::focusWidget();
        if (!target)
            target = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                       : QApplication::activeWindow();
        ASSERT_NE(target, nullptr) << "no window has the keyboard";
        QTest::keyClick(target, Qt::Key_Q, Qt::ControlModifier);
    }

    void triggerQuitAction() {
        for (QAction* menu : window.menuBar()->actions()) {
            for (QAction* action : menu->menu() ? menu->menu()->actions() : QList<QAction*>{}) {
                if (action->text() == QStringLiteral("Quit"))
                    action->trigger();
            }
        }
    }

    TempDir dir;
    Platform::QtOpenPanel openPanel;
    AppModel model;
    WorkDrain drain{model};
    OmbrixApp window{model};
    QuitRequests quitRequests;
    TerminationSignals quitOnSignals;
    std::shared_ptr<testloop::Settled<std::optional<QString>>>
        prompt; // the password prompt's flow, when open
};

// A window the user can have open when quitting; shown once the event loop runs (a file panel runs an
// event loop of its own, from which the quit then comes).
struct OpenWindow {
    const char* name;
    std::function<void(QuitFixture&)> open;
    std::function<bool(QuitFixture&)> isShown;
};

const OpenWindow openWindows[] = {
    {"preview", [](QuitFixture& f) { f.archiveView()->actions().setPreviewURL(f.dir / "a.txt"); },
     [](QuitFixture& f) { return f.sheets().previewWindow() && f.sheets().previewWindow()->isVisible(); }},
    {"Extract sheet", [](QuitFixture& f) { f.archiveView()->commands().extractAll(); },
     [](QuitFixture& f) { return f.sheets().extractSheet() != nullptr; }},
    {"Info sheet", [](QuitFixture& f) { f.archiveView()->actions().setShowInfo(true); },
     [](QuitFixture& f) { return f.sheets().infoSheet() != nullptr; }},
    {"Test Result sheet",
     [](QuitFixture& f) {
         f.archiveView()->actions().setTestSheet(ArchiveActions::TestSheet{QUuid::createUuid(), {2, 9, {}}});
     },
     [](QuitFixture& f) { return f.sheets().testResultSheet() != nullptr; }},
    {"password prompt",
     [](QuitFixture& f) {
         f.prompt = testloop::follow(f.model.bus().askPassword(QStringLiteral("plain.zip"), false));
     },
     [](QuitFixture& f) { return f.model.bus().passwordRequest().has_value(); }},
    {"file panel", [](QuitFixture& f) { f.model.showOpenPanel(); },
     [](QuitFixture&) { return QApplication::activeModalWidget() != nullptr; }},
};

struct QuitWay {
    const char* name;
    std::function<void(QuitFixture&)> quit;
};

const QuitWay quitWays[] = {
    {"QCoreApplication::quit", [](QuitFixture&) { QCoreApplication::quit(); }},
    {"the Quit command", [](QuitFixture& f) { f.triggerQuitAction(); }},
    {"SIGTERM", [](QuitFixture&) { std::raise(SIGTERM); }},
    {"Ctrl+Q", [](QuitFixture&) { QuitFixture::pressCtrlQ(); }},
};

class QuitWithWindowOpenTest : public testing::TestWithParam<std::tuple<OpenWindow, QuitWay>> {};

std::string caseName(const testing::TestParamInfo<std::tuple<OpenWindow, QuitWay>>& info) {
    std::string name = std::string(std::get<0>(info.param).name) + " " + std::get<1>(info.param).name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

} // namespace

TEST_P(QuitWithWindowOpenTest, TheEventLoopEndsTheWindowsGoAndTheDrainEnds) {
    const auto& [openWindow, way] = GetParam();
    QuitFixture fixture;
    ASSERT_TRUE(fixture.archiveView());
    bool wasShown = false;
    QTimer::singleShot(0, &fixture.window, [&] { openWindow.open(fixture); });
    QTimer::singleShot(300, &fixture.window, [&] {
        wasShown = openWindow.isShown(fixture);
        way.quit(fixture);
    });
    EXPECT_EQ(QuitFixture::runUntilQuit(), 0) << "the quit was given up";
    EXPECT_TRUE(wasShown) << "the window was not open when the quit came";
    QuitFixture::expectNoWindowShows();
    EXPECT_TRUE(fixture.drain.finish());
    if (fixture.prompt) {
        EXPECT_TRUE(testloop::runUntil([&] { return fixture.prompt->done; }).satisfied)
            << "the drain did not answer the password prompt";
    }
}

// The preview is a window of its own, without a menu: Ctrl+Q in it quits all the same.
TEST(QuitWithThePreviewOpenTest, CtrlQInThePreviewWindowQuits) {
    QuitFixture fixture;
    ASSERT_TRUE(fixture.archiveView());
    fixture.archiveView()->actions().setPreviewURL(fixture.dir / "a.txt");
    PreviewWindow* preview = fixture.sheets().previewWindow();
    ASSERT_TRUE(preview && preview->isVisible());
    QApplication::setActiveWindow(preview);
    QTimer::singleShot(0, preview, [preview] { QTest::keyClick(preview, Qt::Key_Q, Qt::ControlModifier); });

    EXPECT_EQ(QuitFixture::runUntilQuit(), 0) << "Ctrl+Q did not quit";
    QuitFixture::expectNoWindowShows();
}

INSTANTIATE_TEST_SUITE_P(Windows, QuitWithWindowOpenTest,
                         testing::Combine(testing::ValuesIn(openWindows), testing::ValuesIn(quitWays)),
                         caseName);
