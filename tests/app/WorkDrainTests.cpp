// Quitting while the model works: the drain cancels the running operation and returns only once its
// clean-up has run, so neither parts of a split nor staged outputs nor hidden folders stay behind.

#include "AppLifetime.h"
#include "AppModel.h"
#include "TestLoop.h"
#include "TestSupport.h"
#include "UnwrittenPipe.h"
#include "WorkDrain.h"

#include <gtest/gtest.h>

#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

CreateRequest splitRequest(const fs::path& out) {
    CreateRequest request;
    request.outURL = out;
    request.spec.level = 0;
    request.splitSize = 1 << 20;
    return request;
}

// The processor time this process, all its threads together, has used so far.
std::chrono::milliseconds processorTime() {
    return std::chrono::milliseconds(std::clock() * 1000 / CLOCKS_PER_SEC);
}

} // namespace

TEST(WorkDrainTest, QuittingDuringASplitCreateLeavesNoPartsOrStagedFiles) {
    TempDir dir;
    testsupport::writeFile(dir / "src" / "data.bin", testsupport::randomBytes(96 << 20));
    AppModel model;
    WorkDrain drain(model);
    const auto settled = testloop::follow(model.create({dir / "src"}, splitRequest(dir / "out.zip")));
    ASSERT_TRUE(testloop::runUntil([&] { return model.bus().operation() != nullptr; }).satisfied);

    drain.finish();
    EXPECT_TRUE(AppLifetime::isQuitting());
    EXPECT_EQ(model.bus().operation(), nullptr);
    EXPECT_TRUE(settled->done) << "the flow has ended by the time the drain returns";
    // Cancelled while writing: nothing; while splitting: the whole archive, without parts.
    const auto names = testsupport::sortedNamesIn(dir.path());
    EXPECT_TRUE(names == std::vector<std::string>{"src"} ||
                names == (std::vector<std::string>{"out.zip", "src"}))
        << testing::PrintToString(names);
}

// Loading an archive shows no overlay, yet quitting stops it as well and waits for its end, so that
// nothing of the listing works on once the drain has returned.
TEST(WorkDrainTest, QuittingWhileAnArchiveLoadsStopsTheListingAndWaitsForIt) {
    if (!testsupport::hasTool("python3"))
        GTEST_SKIP() << "python3 missing";
    TempDir dir;
    testsupport::writeLongTarBz2(dir / "long.tar.bz2", int64_t{1} << 30); // about 4 s to list
    AppModel model;
    WorkDrain drain(model);
    model.open(dir / "long.tar.bz2");
    const auto before = processorTime();
    const auto loaded = testloop::follow(model.macSessions().back()->load());
    // The listing is well into the entry once the process has worked a while past its start.
    ASSERT_TRUE(testloop::runUntil([&] { return processorTime() - before > std::chrono::milliseconds(300); },
                                   std::chrono::seconds(30))
                    .satisfied);

    const auto quitting = std::chrono::steady_clock::now();
    drain.finish();
    EXPECT_TRUE(loaded->done) << "the drain returned while the listing still ran";
    EXPECT_LT(std::chrono::steady_clock::now() - quitting, std::chrono::seconds(1));
}

// Work stuck in a call that no cancellation reaches (here opening a pipe that nobody writes to) cannot
// keep the application from ending: the drain gives up on it after its limit and says so.
TEST(WorkDrainTest, WorkThatNoCancellationReachesIsGivenUpAfterTheLimit) {
    TempDir dir;
    // Lets the stuck work go well after the limit, so that a drain without one ends late, not never.
    testsupport::UnwrittenPipe pipe(dir / "fifo", 3 * WorkDrain::defaultLimit);
    AppModel model;
    WorkDrain drain(model);
    OperationWork<int> stuck = [path = pipe.path()](std::stop_token, const ProgressHandler&) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        return 0;
    };
    const auto settled =
        testloop::follow(model.bus().runThrowing<int>(QStringLiteral("Stuck"), std::move(stuck)));
    ASSERT_TRUE(testloop::runUntil([&] { return model.bus().operation() != nullptr; }).satisfied);

    const auto quitting = std::chrono::steady_clock::now();
    EXPECT_FALSE(drain.finish());
    const auto took = std::chrono::steady_clock::now() - quitting;
    EXPECT_GE(took, WorkDrain::defaultLimit);
    EXPECT_LT(took, WorkDrain::defaultLimit + std::chrono::seconds(2));
    EXPECT_FALSE(pipe.readerWasBlocked()) << "the drain waited until the work was let go";

    pipe.letBlockedReadersGo();
    EXPECT_TRUE(testloop::runUntil([&] { return settled->done; }).satisfied);
}
