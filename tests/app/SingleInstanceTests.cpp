// One instance per user: where its socket lives, who may reach it, and a later start handing its
// request to the running program (the real Ombrix binary) before it touches anything of it.

#include "OmbrixProcess.h"
#include "SingleInstance.h"
#include "TestLoop.h"

#include "PrivateTemp.h"

#include <QDataStream>
#include <QLocalSocket>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using apptest::OmbrixEnvironment;
using testsupport::TempDir;
using namespace std::chrono_literals;
using testloop::runUntil;

namespace {

// Sets the mode in a step of its own, since the umask has a say in what create_directories makes.
// With replace the folder ends up at exactly 0700.
fs::path privateFolder(const TempDir& dir, const char* name) {
    const fs::path folder = dir / name;
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    return folder;
}

// Sends raw bytes to the instance and returns its one-byte answer ("" when it closed without one).
std::string sendRaw(const fs::path& socketPath, const QByteArray& bytes) {
    // The blocking waits need no event loop here. "not connected" keeps a failed connection apart
    // from the empty answer, which also stands for 3 seconds without a reply.
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath.string()));
    if (!socket.waitForConnected(2000))
        return "not connected";
    socket.write(bytes);
    socket.waitForBytesWritten(2000);
    if (!socket.waitForReadyRead(3000))
        return "";
    return socket.readAll().toStdString();
}

// Puts the length of the message before it as four big-endian bytes: the 16 bytes of "extractHere
// /etc" get 00 00 00 10. The buffer may start uninitialized because all four bytes are
// overwritten.
QByteArray framed(const QByteArray& message) {
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian(static_cast<quint32>(message.size()), frame.data());
    return frame + message;
}

void makeArchive(const fs::path& path) {
    testsupport::writeArchive(
        path, {testsupport::Entry::file("a.txt", "alpha"), testsupport::Entry::file("b.txt", "beta")});
}

} // namespace

TEST(InstanceFolderTest, TheRuntimeFolderIsUsedOnlyWhenNobodyElseCanEnterIt) {
    // Copied into a string because the pointer getenv returns may not outlive the setenv calls
    // below.
    const std::string saved = ::getenv("XDG_RUNTIME_DIR") ? ::getenv("XDG_RUNTIME_DIR") : "";
    TempDir dir;
    const fs::path owned = privateFolder(dir, "private");
    fs::create_directories(dir / "open");
    fs::permissions(dir / "open",
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    // The link leads to the private folder, which is accepted under its own name. Being a link is
    // thus the one reason to turn it down.
    fs::create_directory_symlink(owned, dir / "link");
    // The open folder has mode 0755, so others can enter and read it though not write. That is
    // already enough to rule it out.
    const struct {
        std::optional<fs::path> runtime;
        bool used;
    } cases[] = {{owned, true},
                 {dir / "open", false},
                 {dir / "link", false},
                 {dir / "missing", false},
                 {std::nullopt, false}};
    for (const auto& c : cases) {
        if (c.runtime)
            ::setenv("XDG_RUNTIME_DIR", c.runtime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        // A folder that is not fit for use is no error: the system's temporary folder takes its
        // place.
        const fs::path expected = c.used ? *c.runtime : ArchiveEngine::systemTempFolder();
        EXPECT_EQ(instanceFolder(), expected) << (c.runtime ? c.runtime->string() : "unset");
    }
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST(SingleInstanceTest, TheFirstStartServesOnASocketOnlyTheUserCanUse) {
    TempDir dir;
    SingleInstance instance(privateFolder(dir, "runtime"));
    ASSERT_EQ(instance.start({}), SingleInstance::Outcome::serving);
    // Asks the file system rather than the object, so the mode checked is the one other users
    // would meet. Not one bit for group or others may be set.
    struct stat info {};
    ASSERT_EQ(::stat(instance.socketPath().toLocal8Bit().constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & (S_IRWXG | S_IRWXO), 0u);
}

TEST(SingleInstanceTest, ASocketLeftByACrashedInstanceIsTakenOver) {
    TempDir dir;
    const fs::path folder = privateFolder(dir, "runtime");
    // The name must be the one the instance uses for its socket, or the file would not be in its
    // way. It is a plain file, so nobody can answer behind it.
    testsupport::writeFile(folder / "org.ombrix.Ombrix.socket", "left over");
    SingleInstance instance(folder);
    EXPECT_EQ(instance.start({}, std::chrono::milliseconds(500)), SingleInstance::Outcome::serving);
}

TEST(RunningInstanceTest, ASecondStartHandsItsRequestOverAndLeavesTheTemporaryRootAlone) {
    OmbrixEnvironment environment;
    const auto first = environment.start({});
    // Both must be there before the second start. Otherwise that one could become the instance
    // itself, or there would be no temporary root to leave alone.
    ASSERT_TRUE(
        runUntil([&] { return fs::exists(environment.socketPath()) && fs::exists(environment.tempRoot()); },
                 20s)
            .satisfied);
    // Something the running instance keeps in its temporary root (an archive opened from another one).
    testsupport::writeFile(environment.tempRoot() / "view-1234ABCD" / "nested.zip", "in use");

    TempDir files;
    makeArchive(files / "pack.zip");
    // run returns the exit code once the second start has ended. A start that had become the
    // instance would go on running instead.
    EXPECT_EQ(
        environment.run({"--service", "extractHere", QString::fromStdString((files / "pack.zip").string())}),
        0);

    // The running instance did the work: the two files went into a folder named after the archive.
    ASSERT_TRUE(runUntil([&] { return fs::exists(files / "pack" / "b.txt"); }, 20s).satisfied);
    EXPECT_EQ(testsupport::readFile(files / "pack" / "a.txt"), "alpha");
    // Polled, because the hidden work folder may go a little later than the extracted files
    // appear.
    EXPECT_TRUE(runUntil([&] { return !apptest::hasHiddenWorkFolder(files.path()); }, 20s).satisfied);
    // A start that took itself for the first one would wipe the temporary root, and this file with
    // it.
    EXPECT_TRUE(fs::exists(environment.tempRoot() / "view-1234ABCD" / "nested.zip"));
    EXPECT_EQ(first->state(), QProcess::Running);

    EXPECT_EQ(apptest::terminate(*first), 0);
    // A regular end removes the socket; after a kill it stays, as the last test shows.
    EXPECT_FALSE(fs::exists(environment.socketPath()));
}

TEST(RunningInstanceTest, OnlyWellFormedRequestsAreTakenAndTheInstanceServesOn) {
    OmbrixEnvironment environment;
    const auto first = environment.start({});
    ASSERT_TRUE(runUntil([&] { return fs::exists(environment.socketPath()); }, 20s).satisfied);

    // The frame is right but its content is no request: the answer is "R", where a request that is
    // taken gets "A".
    EXPECT_EQ(sendRaw(environment.socketPath(), framed("extractHere /etc")), "R");
    // The length claims 2147483647 bytes and a single one follows. No answer comes, unlike for a
    // message that is merely malformed.
    EXPECT_EQ(sendRaw(environment.socketPath(), QByteArray::fromHex("7fffffff") + "x"), "")
        << "an oversized message";
    // Well-formed, but naming nothing the instance may act on: taken, and ignored.
    EXPECT_EQ(
        sendRaw(environment.socketPath(), framed(encodeRequest({ExternalRequest::Kind::extractHere,
                                                                {"relative.zip", "/no/such/file.zip"}}))),
        "A");
    EXPECT_EQ(environment.run({"--service", "openArchive", "/no/such/file.zip"}), 0);

    // Real work after the refusals shows that the instance still serves: the start hands its
    // archive over and ends with 0.
    TempDir files;
    makeArchive(files / "after.zip");
    EXPECT_EQ(
        environment.run({"--service", "extractHere", QString::fromStdString((files / "after.zip").string())}),
        0);
    EXPECT_TRUE(runUntil([&] { return fs::exists(files / "after" / "a.txt"); }, 20s).satisfied);
    EXPECT_EQ(apptest::terminate(*first), 0);
}

TEST(RunningInstanceTest, StartsAtTheSameMomentLeaveOneInstanceThatServesThemAll) {
    OmbrixEnvironment environment;
    TempDir files;
    // Holds the processes until the end of the test, as it is not known beforehand which of them
    // will stay.
    std::vector<std::unique_ptr<QProcess>> starts;
    for (const char* name : {"one", "two", "three"}) {
        makeArchive(files / (std::string(name) + ".zip"));
        // Nothing waits for the start before, so the three compete to become the instance.
        starts.push_back(
            environment.start({"--service", "extractHere",
                               QString::fromStdString((files / (std::string(name) + ".zip")).string())}));
    }
    // Whoever wins must extract all three archives, its own and the two handed over. None may get
    // lost in the race.
    for (const char* name : {"one", "two", "three"})
        EXPECT_TRUE(runUntil([&] { return fs::exists(files / name / "b.txt"); }, 20s).satisfied) << name;
    const auto running = [&] {
        return std::count_if(starts.begin(), starts.end(),
                             [](const auto& p) { return p->state() == QProcess::Running; });
    };
    // Polled, since a start that lost may still be ending when its files are already there. An
    // assertion, because the loop below relies on one process being left.
    ASSERT_TRUE(runUntil([&] { return running() == 1; }, 20s).satisfied);
    for (const auto& start : starts) {
        // The two that handed over must have ended with 0 by themselves. The one left is asked to
        // quit and must do so cleanly.
        if (start->state() == QProcess::NotRunning)
            EXPECT_EQ(start->exitCode(), 0);
        else
            EXPECT_EQ(apptest::terminate(*start), 0);
    }
}

TEST(RunningInstanceTest, AStartAfterAnInstanceWasKilledBecomesTheInstance) {
    OmbrixEnvironment environment;
    const auto killed = environment.start({});
    ASSERT_TRUE(runUntil([&] { return fs::exists(environment.socketPath()); }, 20s).satisfied);
    killed->kill(); // SIGKILL: the lock file and the socket stay behind
    killed->waitForFinished();
    // Without the leftover socket the next start would meet an empty place, and the takeover would
    // not be tested.
    ASSERT_TRUE(fs::exists(environment.socketPath()));

    TempDir files;
    makeArchive(files / "pack.zip");
    const auto next = environment.start(
        {"--service", "extractHere", QString::fromStdString((files / "pack.zip").string())});
    EXPECT_TRUE(runUntil([&] { return fs::exists(files / "pack" / "a.txt"); }, 20s).satisfied);
    // Still running means that it serves as the instance and did the extraction itself. A start
    // that had handed its request over would have ended.
    EXPECT_EQ(next->state(), QProcess::Running);
    EXPECT_EQ(apptest::terminate(*next), 0);
}
