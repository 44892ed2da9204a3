// Quitting while the model works: the drain cancels the running operation and returns only once its
// clean-up has run, so neither parts of a split nor staged outputs nor hidden folders stay behind.

#include "AppLifetime.h"
#include "AppModel.h"
#include "Await.h"
#include "EventLoop.h"
#include "TestSupport.h"
#include "WorkDrain.h"

#include <gtest/gtest.h>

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

} // namespace

TEST(WorkDrainTest, QuittingDuringASplitCreateLeavesNoPartsOrStagedFiles) {
    TempDir dir;
    testsupport::writeFile(dir / "src" / "data.bin", testsupport::randomBytes(96 << 20));
    AppModel model;
    WorkDrain drain(model);
    const auto settled = modeltest::settle(
        modeltest::detail::finished(model.create({dir / "src"}, splitRequest(dir / "out.zip"))));
    ASSERT_TRUE(modeltest::runEventsUntil([&] { return model.bus().operation() != nullptr; }).satisfied);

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
