// The real program on a real X server of its own (Xvfb): started with an archive, it shows that
// archive's window; a second start hands another archive over the single-instance socket, and the
// window follows. Driven and observed from outside with xdotool, as a user's desktop would.

#include "TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::TempDir;

namespace {

class EndToEnd : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            ASSERT_TRUE(testsupport::hasTool(tool)) << tool << " is missing: run scripts/install-deps.sh";
        // Xvfb picks a free display and writes its number to the descriptor given (its output).
        xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"});
        ASSERT_TRUE(xvfb.waitForReadyRead(10000)) << "Xvfb did not start";
        display = ":" + QString::fromLatin1(xvfb.readLine()).trimmed();

        fs::create_directories(dir / "home");
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("HOME", QString::fromStdString((dir / "home").string()));
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        // Under the sanitizers: the X keyboard library reads its map with strndup past a text that has
        // no terminator, which strict string checks take for an overflow.
        if (environment.contains("ASAN_OPTIONS"))
            environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":strict_string_checks=0");
    }

    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished();
        }
        xvfb.terminate();
        xvfb.waitForFinished();
    }

    fs::path archive(const std::string& name) {
        const fs::path path = dir / name;
        testsupport::writeArchive(path, {testsupport::Entry::file("a.txt", "alpha")});
        return path;
    }

    QString runTool(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        process.waitForFinished(10000);
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }

    // The id of a shown window titled exactly `title`, waiting up to 15 s; empty when none came.
    QString waitForWindow(const QString& title) {
        const auto end = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < end) {
            const QString id = runTool("xdotool", {"search", "--onlyvisible", "--name",
                                                   "^" + QRegularExpression::escape(title) + "$"});
            if (!id.isEmpty())
                return id.split('\n').last();
            QThread::msleep(100);
        }
        return {};
    }

    // Waits up to 15 s for `condition`; whether it came true.
    template <typename Condition> static bool waitFor(Condition condition) {
        const auto end = std::chrono::steady_clock::now() + 15s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            QThread::msleep(100);
        }
        return true;
    }

    // Types `keys` (xdotool key names) into the window `id`.
    void pressKeys(const QString& id, const QStringList& keys) {
        runTool("xdotool", {"windowfocus", "--sync", id});
        runTool("xdotool", QStringList{"key", "--clearmodifiers"} + keys);
    }

    TempDir dir;
    QProcess xvfb;
    QString display;
    QProcessEnvironment environment;
    QProcess app;
};

} // namespace

TEST_F(EndToEnd, OpensTheArchiveGivenAndOneHandedOverLater) {
    const fs::path first = archive("first.zip");
    const fs::path second = archive("second archive.tar.gz");
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(OMBRIX_EXECUTABLE, {QString::fromStdString(first.string())});
    ASSERT_TRUE(app.waitForStarted());

    const QString window = waitForWindow("first.zip");
    ASSERT_FALSE(window.isEmpty()) << "no window titled first.zip";
    const QString geometry = runTool("xdotool", {"getwindowgeometry", window});
    EXPECT_TRUE(geometry.contains("Geometry: 1080x680")) << geometry.toStdString();

    QProcess handOff;
    handOff.setProcessEnvironment(environment);
    handOff.start(OMBRIX_EXECUTABLE, {QString::fromStdString(second.string())});
    ASSERT_TRUE(handOff.waitForFinished(20000));
    EXPECT_EQ(handOff.exitCode(), 0) << "the second start hands over and ends";
    EXPECT_FALSE(waitForWindow("second archive.tar.gz").isEmpty()) << "the handed-over archive shows";

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(20000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

namespace {

// Whether a file below `folder` holds `text`.
bool anyFileHolds(const fs::path& folder, const std::string& text) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file() && testsupport::readFile(it->path()).find(text) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

// The preview of an encrypted entry is a copy in plain text: when the program is made to end, the copy
// goes with it (the next start would wipe it, but nothing says there will be one).
TEST_F(EndToEnd, NoPlainTextOfAPreviewedEntryOutlivesTheProgram) {
    const std::string text = "the plain text of an encrypted entry";
    const fs::path locked = dir / "secret.zip";
    testsupport::writeArchive(locked, {testsupport::Entry::file("secret.txt", text)},
                              testsupport::spec("zip", "", "zip:encryption=aes256", "pw"));
    for (const char* folder : {"tmp", "runtime", "config"})
        fs::create_directories(dir / folder);
    fs::permissions(dir / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    environment.insert("TMPDIR", QString::fromStdString((dir / "tmp").string()));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir / "runtime").string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / "config").string()));
    const fs::path tempRoot = dir / "tmp" / ("ombrix-" + std::to_string(::getuid())) / "OmbrixTemp";

    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(OMBRIX_EXECUTABLE, {QString::fromStdString(locked.string())});
    ASSERT_TRUE(app.waitForStarted());
    const QString window = waitForWindow("secret.zip");
    ASSERT_FALSE(window.isEmpty()) << "no window titled secret.zip";
    QThread::msleep(1000); // the listing
    // The first row lies below the toolbar, the breadcrumb bar and the column headers.
    runTool("xdotool", {"mousemove", "--window", window, "120", "108", "click", "1"});
    pressKeys(window, {"space"});
    const QString prompt = waitForWindow("Password Required");
    ASSERT_FALSE(prompt.isEmpty()) << "no password prompt";
    runTool("xdotool", {"windowfocus", "--sync", prompt});
    runTool("xdotool", {"type", "--delay", "30", "pw"});
    runTool("xdotool", {"key", "Return"});
    ASSERT_TRUE(waitFor([&] { return anyFileHolds(tempRoot, text); })) << "the preview made no copy";
    const QString preview = waitForWindow("secret.txt");
    ASSERT_FALSE(preview.isEmpty()) << "no preview window";
    // Closed before quitting: what a quit does with the preview still open is another test's.
    ASSERT_TRUE(waitFor([&] {
        pressKeys(preview, {"Escape"});
        return runTool("xdotool", {"search", "--onlyvisible", "--name", "^secret\\.txt$"}).isEmpty();
    })) << "the preview did not close";

    app.terminate(); // as the desktop session does when it ends
    ASSERT_TRUE(app.waitForFinished(20000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    // The temporary root goes too, once nothing is left in it; no copy is anywhere in the temporary folder.
    EXPECT_FALSE(fs::exists(tempRoot));
    EXPECT_FALSE(anyFileHolds(dir / "tmp", text));
}

namespace {

// The ids of the client windows, bottom to top, as the window manager stacks them.
QStringList stackedBottomToTop(const QString& listing) {
    // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x400007, 0x600009"
    QStringList ids;
    for (const QString& id : listing.section('#', 1).split(',', Qt::SkipEmptyParts))
        ids << QString::number(id.trimmed().toULongLong(nullptr, 16));
    return ids;
}

} // namespace

// Under a window manager, the password prompt for a previewed entry closes a moment after the preview
// shows, and hands the focus back to the archive's window: the preview then comes to the front again,
// with the focus, instead of staying hidden behind that window.
TEST_F(EndToEnd, ThePreviewAfterAPasswordEndsInFrontWithTheFocus) {
    for (const char* tool : {"openbox", "xprop"})
        if (!testsupport::hasTool(tool))
            GTEST_SKIP() << tool << " is missing: run scripts/install-deps.sh";
    QProcess windowManager;
    windowManager.setProcessEnvironment(environment);
    windowManager.start("openbox", {});
    ASSERT_TRUE(windowManager.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return runTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("#"); }))
        << "openbox did not start";

    const fs::path locked = dir / "notes.zip";
    testsupport::writeArchive(locked, {testsupport::Entry::file("notes.txt", "private notes")},
                              testsupport::spec("zip", "", "zip:encryption=zipcrypt", "pw"));
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(OMBRIX_EXECUTABLE, {QString::fromStdString(locked.string())});
    ASSERT_TRUE(app.waitForStarted());
    const QString window = waitForWindow("notes.zip");
    ASSERT_FALSE(window.isEmpty()) << "no window titled notes.zip";
    QThread::msleep(1000); // the listing
    runTool("xdotool", {"windowactivate", "--sync", window});
    runTool("xdotool", {"mousemove", "--window", window, "120", "108", "click", "1"});
    pressKeys(window, {"space"});
    const QString prompt = waitForWindow("Password Required");
    ASSERT_FALSE(prompt.isEmpty()) << "no password prompt";
    runTool("xdotool", {"type", "--delay", "30", "pw"});
    runTool("xdotool", {"key", "Return"});
    const QString preview = waitForWindow("notes.txt");
    ASSERT_FALSE(preview.isEmpty()) << "no preview window";
    // The prompt closes a moment after the answer: the preview must still be in front after that.
    ASSERT_TRUE(waitFor([&] {
        return runTool("xdotool", {"search", "--onlyvisible", "--name", "^Password Required$"}).isEmpty();
    })) << "the prompt stayed";
    QThread::msleep(1500);
    EXPECT_EQ(runTool("xdotool", {"getactivewindow"}), preview) << "the focus is elsewhere";
    const QStringList stacked = stackedBottomToTop(runTool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}));
    ASSERT_FALSE(stacked.isEmpty());
    EXPECT_EQ(stacked.last(), preview) << "another window covers the preview";

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(20000));
    windowManager.terminate();
    windowManager.waitForFinished();
}
