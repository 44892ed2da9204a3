// A start of the program removes the copies that writes of killed processes left in the user's
// temporary folder, and leaves alone what running writers still write there.

#include "OmbrixProcess.h"
#include "TestLoop.h"
#include "Uuid.h"
#include "WriterInChild.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using apptest::OmbrixEnvironment;
using namespace std::chrono_literals;

TEST(LeftBehindFilesTest, AStartRemovesTheTemporaryOutputsOfKilledWritesAndKeepsThoseBeingWritten) {
    OmbrixEnvironment environment;
    const fs::path temp = environment.tempRoot().parent_path();
    fs::create_directories(temp);
    fs::permissions(temp, fs::perms::owner_all, fs::perm_options::replace);
    const std::string killed = "ombrix-" + ArchiveEngine::newUuid() + "-big.zip";
    const std::string running = "ombrix-" + ArchiveEngine::newUuid() + "-big.zip";
    const auto killedWrite = testsupport::writerInChild(temp / killed);
    const auto runningWrite = testsupport::writerInChild(temp / running);
    ASSERT_TRUE(killedWrite->paused() && runningWrite->paused());
    killedWrite->kill();
    testsupport::writeFile(temp / (killed + ".spool"), "spooled");

    const auto instance = environment.start({});
    EXPECT_TRUE(testloop::runUntil([&] { return !fs::exists(temp / killed); }, 20s).satisfied);
    EXPECT_EQ(apptest::terminate(*instance), 0);

    // The program ends only after its clean-up has: whatever is there now stays.
    EXPECT_EQ(testsupport::sortedNamesIn(temp), std::vector<std::string>{running});
}
