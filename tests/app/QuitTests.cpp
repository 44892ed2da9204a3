// Quitting while work runs: the work is cancelled and its clean-up finishes before the process ends,
// so nothing half-done stays beside the user's files.

#include "OmbrixProcess.h"
#include "TestLoop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using apptest::OmbrixEnvironment;
using testsupport::TempDir;
using namespace std::chrono_literals;

namespace {

// The processor time a process has used so far (user and system, from /proc).
std::chrono::duration<double> processorTime(const QProcess& process) {
    std::ifstream stat("/proc/" + std::to_string(process.processId()) + "/stat");
    std::string fields;
    std::getline(stat, fields);
    // The fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream rest(fields.substr(fields.rfind(')') + 2));
    std::string field;
    for (int skipped = 0; skipped < 11; ++skipped)
        rest >> field;
    double user = 0;
    double system = 0;
    rest >> user >> system;
    return std::chrono::duration<double>((user + system) / double(::sysconf(_SC_CLK_TCK)));
}

} // namespace

TEST(QuitTest, QuittingDuringExtractHereCancelsItAndRemovesTheHiddenFolder) {
    TempDir files;
    // 200 MB of one repeated byte in bzip2: a few bytes to store, long enough to extract that the quit
    // comes in the middle (zeros would read as an empty tar, and gzip is far faster).
    ASSERT_EQ(testsupport::run("head -c 200000000 /dev/zero | tr '\\0' '\\1' | bzip2 -1 > " +
                               testsupport::shellQuoted(files / "big.bz2"))
                  .exitCode,
              0);
    OmbrixEnvironment environment;
    const auto instance =
        environment.start({"--service", "extractHere", QString::fromStdString((files / "big.bz2").string())});
    ASSERT_TRUE(testloop::runUntil([&] { return apptest::hasHiddenWorkFolder(files.path()); },
                                   std::chrono::seconds(30))
                    .satisfied);

    EXPECT_EQ(apptest::terminate(*instance), 0);
    EXPECT_EQ(testsupport::sortedNamesIn(files.path()), std::vector<std::string>{"big.bz2"});
}

TEST(QuitTest, AQuitLeavesNoTemporaryRootBehind) {
    TempDir files;
    testsupport::writeArchive(files / "pack.zip", {testsupport::Entry::file("a.txt", "alpha")});
    OmbrixEnvironment environment;
    // Once it has served a request, the program is up, its temporary root made.
    const auto instance = environment.start(
        {"--service", "extractHere", QString::fromStdString((files / "pack.zip").string())});
    ASSERT_TRUE(testloop::runUntil([&] { return fs::exists(files / "a.txt"); }, 20s).satisfied);
    ASSERT_TRUE(fs::is_directory(environment.tempRoot()));

    EXPECT_EQ(apptest::terminate(*instance), 0);
    EXPECT_FALSE(fs::exists(environment.tempRoot()));
}

TEST(QuitTest, QuittingWhileAPasswordIsAskedForCancelsThePromptAndEnds) {
    TempDir files;
    testsupport::writeArchive(files / "locked.zip", {testsupport::Entry::file("secret.txt", "hidden")},
                              testsupport::spec("zip", "", "zip:encryption=zipcrypt", "password"));
    OmbrixEnvironment environment;
    const auto instance = environment.start(
        {"--service", "extractHere", QString::fromStdString((files / "locked.zip").string())});
    // Nobody answers the prompt here: the flow reaches it, and the process must not end meanwhile.
    testloop::runFor(std::chrono::milliseconds(1500));
    ASSERT_EQ(instance->state(), QProcess::Running);

    EXPECT_EQ(apptest::terminate(*instance), 0);
    EXPECT_EQ(testsupport::sortedNamesIn(files.path()), std::vector<std::string>{"locked.zip"});
}

// A large entry of a compressed archive is still being listed when the user quits: the listing stops,
// the process ends at once, and the single-instance lock goes only with it (a start meanwhile would
// take over and wipe the temporary root under the ending one).
TEST(QuitTest, QuittingWhileALargeCompressedArchiveLoadsEndsAtOnceAndKeepsTheLockToTheEnd) {
    if (!testsupport::hasTool("python3"))
        GTEST_SKIP() << "python3 missing";
    TempDir files;
    testsupport::writeLongTarBz2(files / "long.tar.bz2", int64_t{2} << 30); // about 8 s to list
    OmbrixEnvironment environment;
    const auto instance = environment.start({QString::fromStdString((files / "long.tar.bz2").string())});
    // The listing is under way once the process has worked well past its start.
    ASSERT_TRUE(testloop::runUntil([&] { return processorTime(*instance) > 1.5s; }, 30s).satisfied);
    ASSERT_TRUE(fs::exists(environment.lockPath()));

    ::kill(static_cast<pid_t>(instance->processId()), SIGTERM);
    const auto terminated = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> lockGone;
    while (!instance->waitForFinished(10)) {
        if (!lockGone && !fs::exists(environment.lockPath()))
            lockGone = std::chrono::steady_clock::now();
        ASSERT_LT(std::chrono::steady_clock::now() - terminated, 30s);
    }
    const auto ended = std::chrono::steady_clock::now();
    EXPECT_EQ(instance->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(instance->exitCode(), 0);
    EXPECT_LT(ended - terminated, 3s);
    if (lockGone) {
        EXPECT_LT(ended - *lockGone, 1s) << "the lock was let go while the process still ran";
    }
    EXPECT_FALSE(fs::exists(environment.lockPath()));
}
