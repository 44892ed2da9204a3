// The host's loading code with the real plug-in: load, prepare, render a PNG; the host program on
// files it cannot read, and on small files made to exhaust it.

#include "PreviewPluginLoader.h"
#include "PreviewSnapshot.h"
#include "QuickLookTestSupport.h"
#include "TestLoop.h"
#include "TestSupport.h"
#include "UnwrittenPipe.h"

#include <QImage>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/capability.h>

extern char** environ;

using namespace testsupport;
using quicklooktest::fileUrl;
using quicklooktest::writeDeepNameArchives;
using quicklooktest::writeHeaderBombs;
using testloop::runUntil;

namespace {

// Distinct colours in the picture: a blank or failed render has one or two.
int colourCount(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    }
    return static_cast<int>(colours.size());
}

// How one run of the host program went.
struct HostRun {
    bool ended = false; // within the time allowed; otherwise it was killed
    int exitCode = -1;
    double seconds = 0;
    long peakMemoryKiB = 0; // the largest resident set the process had
};

// Runs `QuickLookHost --png png file`, its output dropped, for at most `allowed`.
HostRun runHost(const fs::path& file, const fs::path& png, std::chrono::seconds allowed) {
    const std::string host = QUICKLOOK_HOST_EXECUTABLE;
    std::vector<std::string> arguments = {host, "--png", png.string(), file.string()};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, host.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    HostRun run;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << host;
        return run;
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() - start > allowed) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            run.peakMemoryKiB = usage.ru_maxrss;
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.ended = true;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMemoryKiB = usage.ru_maxrss;
    return run;
}

// The exit code of a child that cannot give up reading what permissions forbid it (root without the
// right to drop those capabilities): the test has nothing to check.
constexpr int cannotObeyPermissions = 77;

// In a child of QProcess, before the host starts: as root, takes away for good the capabilities that
// let root read any file, so that the host meets the permissions as any user does.
void obeyFilePermissions() {
    if (::geteuid() != 0)
        return;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
            ::_exit(cannotObeyPermissions);
    }
}

} // namespace

TEST(PreviewHostTests, LoadsThePluginAndRendersAPreview) {
    TempDir dir;
    writeArchive(dir / "sample.zip", {Entry::dir("docs/"), Entry::file("docs/readme.txt", randomBytes(2500)),
                                      Entry::file("photo.png", randomBytes(70000))});
    PreviewPluginLoader plugin;
    ASSERT_TRUE(plugin.load()) << plugin.errorString().toStdString();

    std::unique_ptr<PreviewingController> controller = plugin.extension()->makePreviewingController();
    controller->loadView();
    bool done = false;
    std::optional<QString> error;
    controller->preparePreviewOfFileAtURL(fileUrl(dir / "sample.zip"), [&](const std::optional<QString>& e) {
        done = true;
        error = e;
    });
    ASSERT_TRUE(runUntil([&] { return done; }).satisfied);
    EXPECT_FALSE(error);

    const QString png = QString::fromStdString((dir / "sample.png").string());
    ASSERT_TRUE(savePreviewSnapshot(controller->view(), controller->preferredContentSize(), png));
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(640, 480));
    EXPECT_GT(colourCount(image), 20);
}

TEST(PreviewHostTests, TheEnvironmentOverridesWhereThePluginIsLooked) {
    qputenv("OMBRIX_QUICKLOOK_PLUGIN", "/nonexistent/libOmbrixQuickLook.so");
    PreviewPluginLoader plugin;
    const bool loaded = plugin.load();
    qunsetenv("OMBRIX_QUICKLOOK_PLUGIN");
    EXPECT_FALSE(loaded);
    EXPECT_EQ(plugin.extension(), nullptr);
    EXPECT_TRUE(plugin.errorString().contains("/nonexistent/libOmbrixQuickLook.so"));
}

// A pipe that nobody writes to would block the host for good: it ends at once with the plug-in's error.
TEST(PreviewHostTests, TheHostEndsAtOnceWithAnErrorForAPipe) {
    TempDir dir;
    const UnwrittenPipe pipe(dir / "fifo.zip", std::chrono::minutes(1)); // the host is not let go
    const fs::path png = dir / "out.png";
    QProcess host;
    host.start(QStringLiteral(QUICKLOOK_HOST_EXECUTABLE),
               {"--png", QString::fromStdString(png.string()), QString::fromStdString(pipe.path().string())});
    const bool ended = host.waitForFinished(5000);
    if (!ended) {
        host.kill();
        host.waitForFinished();
    }
    EXPECT_TRUE(ended) << "the host still ran after 5 s";
    EXPECT_EQ(host.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(host.readAllStandardError())
                    .contains(QStringLiteral("QuickLookHost: “fifo.zip” is not a regular file.")));
    EXPECT_FALSE(fs::exists(png));
}

// A path that leads to no file, a folder, and a file the host may not read end the host at once with
// the system's reason, as a pipe does.
TEST(PreviewHostTests, TheHostEndsWithTheSystemReasonForWhatItCannotRead) {
    TempDir dir;
    fs::create_directory(dir / "folder.zip");
    writeArchive(dir / "locked.zip", {Entry::file("x", "y")});
    fs::permissions(dir / "locked.zip", fs::perms::none);
    const std::pair<std::string, QString> cases[] = {{"missing.zip", "No such file or directory"},
                                                     {"folder.zip", "Is a directory"},
                                                     {"locked.zip", "Permission denied"}};
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        const fs::path png = dir / "out.png";
        QProcess host;
        host.setChildProcessModifier(&obeyFilePermissions);
        host.start(
            QStringLiteral(QUICKLOOK_HOST_EXECUTABLE),
            {"--png", QString::fromStdString(png.string()), QString::fromStdString((dir / name).string())});
        ASSERT_TRUE(host.waitForFinished(60000));
        if (host.exitCode() == cannotObeyPermissions)
            GTEST_SKIP() << "running as root without the right to give up reading every file";
        EXPECT_EQ(host.exitCode(), 1);
        EXPECT_TRUE(QString::fromUtf8(host.readAllStandardError())
                        .contains(QStringLiteral("QuickLookHost: Cannot open archive: ") + reason));
        EXPECT_FALSE(fs::exists(png));
    }
}

// Files of a few hundred bytes made to exhaust a preview: a name thousands of folders deep, and a
// compressed TAR that declares gigabytes to decompress. Each preview ends soon (the margins allow for
// a loaded machine: before, they took minutes or several gigabytes) and takes little more memory than
// the preview of an ordinary archive.
TEST(PreviewHostTests, FilesMadeToExhaustThePreviewEndSoonInLittleMemory) {
    TempDir dir;
    writeArchive(dir / "sample.zip",
                 {Entry::dir("docs/"), Entry::file("docs/readme.txt", randomBytes(2500))});
    const HostRun ordinary = runHost(dir / "sample.zip", dir / "sample.png", std::chrono::seconds(60));
    ASSERT_TRUE(ordinary.ended);
    ASSERT_EQ(ordinary.exitCode, 0);

    std::vector<std::pair<std::string, std::chrono::seconds>> files;
    for (const std::string& name : writeDeepNameArchives(dir.path()))
        files.emplace_back(name, std::chrono::seconds(10));
    writeLongTarBz2(dir / "long.tar.bz2", (int64_t{8} << 30) - 512); // half a minute to decompress whole
    files.emplace_back("long.tar.bz2", std::chrono::seconds(25));
    for (const auto& [name, allowed] : files) {
        SCOPED_TRACE(name);
        const fs::path png = dir / (name + ".png");
        const HostRun run = runHost(dir / name, png, allowed);
        EXPECT_TRUE(run.ended) << "still running after " << run.seconds << " s";
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(fs::exists(png));
        EXPECT_LT(run.peakMemoryKiB, ordinary.peakMemoryKiB + 100 * 1024)
            << run.peakMemoryKiB << " KiB against " << ordinary.peakMemoryKiB << " KiB";
    }
}

// A header that declares hundreds of megabytes is read whole before libarchive returns it, in any
// format: the preview stops where the memory it may take runs out, within its time, and shows what it
// read as a partial list (before, each took gigabytes and many seconds).
TEST(PreviewHostTests, AHeaderThatAsksForMoreMemoryThanThePreviewMayTakeEndsThePreview) {
    TempDir dir;
    writeArchive(dir / "sample.zip", {Entry::file("docs/readme.txt", randomBytes(2500))});
    const HostRun ordinary = runHost(dir / "sample.zip", dir / "sample.png", std::chrono::seconds(60));
    ASSERT_TRUE(ordinary.ended);
    ASSERT_EQ(ordinary.exitCode, 0);

    for (const std::string& name : writeHeaderBombs(dir.path())) {
        SCOPED_TRACE(name);
        const fs::path png = dir / (name + ".png");
        const HostRun run = runHost(dir / name, png, std::chrono::seconds(30));
        EXPECT_TRUE(run.ended) << "still running after " << run.seconds << " s";
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(fs::exists(png));
        // The budget's 112 MiB, and what one block of input may add under a sanitizer's bookkeeping.
        EXPECT_LT(run.peakMemoryKiB, ordinary.peakMemoryKiB + 300 * 1024)
            << run.peakMemoryKiB << " KiB against " << ordinary.peakMemoryKiB << " KiB";
    }
}
