#include "DesktopWorkspace.h"
#include "TestLoop.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>

namespace fs = std::filesystem;
using Platform::DesktopWorkspace;
using testsupport::TempDir;

// What the desktop was asked to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// A file manager on the session bus, answering ShowItems.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    // QtDBus matches a call by the slot's name and argument types, so the unused second string has
    // to stay for ShowItems to be reached.
    void ShowItems(const QStringList& uris, const QString&) { shown = uris; }
};

namespace {

// A private session bus for this program, so that no desktop's own file manager is ever called.
class PrivateSessionBus : public testing::Environment {
public:
    void SetUp() override {
        const auto started = testsupport::run("dbus-daemon --session --fork --print-address=1 --print-pid=1");
        const QStringList lines = QString::fromStdString(started.output).split('\n', Qt::SkipEmptyParts);
        // Leaves pid_ at 0, which makes the fixture skip its tests instead of failing them.
        if (started.exitCode != 0 || lines.size() < 2)
            return;
        // QtDBus connects to the session bus on first use and keeps that connection, so the
        // address must be set before any test asks for it.
        qputenv("DBUS_SESSION_BUS_ADDRESS", lines[0].toUtf8());
        pid_ = lines[1].toInt();
    }
    void TearDown() override {
        if (pid_ > 0)
            ::kill(pid_, SIGTERM);
    }
    static bool running() { return pid_ > 0; }

private:
    static inline int pid_ = 0;
};

// Registered during static initialisation, hence before the test run starts. GoogleTest takes
// ownership of the environment and deletes it.
const auto* const privateBus = testing::AddGlobalTestEnvironment(new PrivateSessionBus);

class DesktopWorkspaceTest : public testing::Test {
protected:
    void SetUp() override {
        if (!PrivateSessionBus::running())
            GTEST_SKIP() << "no dbus-daemon";
        QDesktopServices::setUrlHandler("file", &opened, "open");
    }
    // Qt keeps a pointer to the handler object, and opened is destroyed with the fixture, so the
    // handler has to go first.
    void TearDown() override { QDesktopServices::unsetUrlHandler("file"); }

    TempDir dir;
    OpenedUrls opened;
    DesktopWorkspace workspace;
};

} // namespace

// xdg-open opens the file, and its exit status tells whether anything did: 0 is no failure; 3 ("no
// method available") or a missing xdg-open is one.
TEST_F(DesktopWorkspaceTest, OpensAFileWithItsDefaultApplicationAndTellsWhenNothingCan) {
    for (const std::optional<int> exitCode : {std::optional<int>(0), std::optional<int>(3), std::optional<int>()}) {
        SCOPED_TRACE(exitCode ? "xdg-open ends with " + std::to_string(*exitCode) : "no xdg-open");
        const testsupport::ProgramOnPath xdgOpen("xdg-open", exitCode);
        bool failed = false;
        workspace.openWithDefaultApplication(dir / "my notes.txt", [&] { failed = true; });
        // An empty optional compares unequal to 0, so a missing xdg-open counts as a failure just
        // as exit code 3 does.
        const bool fails = exitCode != 0;
        // Success has no callback to wait for, so that round ends once the substitute program has
        // run, or early if a failure is reported.
        EXPECT_EQ(testloop::runUntil([&] { return failed || (!fails && xdgOpen.ran()); }).satisfied, true);
        const std::string url =
            QUrl::fromLocalFile(QString::fromStdString((dir / "my notes.txt").string())).toEncoded().toStdString();
        EXPECT_EQ(xdgOpen.arguments(), exitCode ? url + "\n" : "");
        // The condition is never true, so this keeps the loop turning for 200 ms and a late
        // failure report would still be seen below.
        testloop::runUntil([] { return false; }, std::chrono::milliseconds(200));
        EXPECT_EQ(failed, fails);
        EXPECT_TRUE(opened.urls.isEmpty()) << "QDesktopServices says nothing of a failure";
    }
}

// No file manager on the bus: the folder that holds the first item opens instead, with xdg-open.
TEST_F(DesktopWorkspaceTest, WithoutAFileManagerTheContainingFolderOpens) {
    const testsupport::ProgramOnPath xdgOpen("xdg-open");
    bool failed = false;
    workspace.revealInFileManager({dir / "a b.txt", dir / "c.txt"}, [&] { failed = true; });
    ASSERT_TRUE(testloop::runUntil([&] { return xdgOpen.ran(); }).satisfied);
    // Two items in the same folder lead to one line of arguments, the folder's URL.
    EXPECT_EQ(xdgOpen.arguments(),
              QUrl::fromLocalFile(QString::fromStdString(dir.path().string())).toEncoded().toStdString() +
                  "\n");
    testloop::runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(failed) << "xdg-open ended with 0";
}

// Neither a file manager nor anything that opens folders (xdg-open ends with 3, "no method available",
// or is missing): the caller hears of it.
TEST_F(DesktopWorkspaceTest, WhenNothingCanShowTheItemsTheCallerIsTold) {
    for (const std::optional<int> exitCode : {std::optional<int>(3), std::optional<int>()}) {
        SCOPED_TRACE(exitCode ? "xdg-open fails" : "no xdg-open");
        const testsupport::ProgramOnPath xdgOpen("xdg-open", exitCode);
        bool failed = false;
        workspace.revealInFileManager({dir / "a.txt"}, [&] { failed = true; });
        EXPECT_TRUE(testloop::runUntil([&] { return failed; }).satisfied);
        // With code 3 the program ran and failed; with no program there was nothing to run, yet
        // both must reach the callback.
        EXPECT_EQ(xdgOpen.ran(), exitCode.has_value());
    }
}

TEST_F(DesktopWorkspaceTest, AFileManagerOnTheBusSelectsTheItems) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeFileManager fileManager;
    ASSERT_TRUE(
        bus.registerObject("/org/freedesktop/FileManager1", &fileManager, QDBusConnection::ExportAllSlots));
    // The name is claimed after the object is in place, so whoever finds the file manager on the
    // bus also finds something that answers.
    ASSERT_TRUE(bus.registerService("org.freedesktop.FileManager1"));
    bool failed = false;
    workspace.revealInFileManager({dir / "a.txt", dir / "b b.txt"}, [&] { failed = true; });
    ASSERT_TRUE(testloop::runUntil([&] { return !fileManager.shown.isEmpty(); }).satisfied);
    EXPECT_EQ(
        fileManager.shown,
        (QStringList{QUrl::fromLocalFile(QString::fromStdString((dir / "a.txt").string())).toString(),
                     QUrl::fromLocalFile(QString::fromStdString((dir / "b b.txt").string())).toString()}));
    // Handles events already waiting, so that a fallback or failure queued behind the answer shows
    // before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.urls.isEmpty()) << "no fallback when the file manager answered";
    EXPECT_FALSE(failed);
    // The connection outlives this test. If the name stayed claimed, later tests that expect no
    // file manager would find one.
    bus.unregisterService("org.freedesktop.FileManager1");
    bus.unregisterObject("/org/freedesktop/FileManager1");
}

#include "DesktopWorkspaceTests.moc"
