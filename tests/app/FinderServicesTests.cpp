// The services receiver: its action runs once the model exists, retried every 0.1 s at most 50 times,
// with the application brought to the front at every attempt.

#include "AppModel.h"
#include "FinderServices.h"
#include "TestLoop.h"

#include <gtest/gtest.h>

#include <chrono>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Harness {
    AppModel model;
    int lookups = 0;
    int activations = 0;
    int modelFromLookup = 0; // the lookup finds the model from this attempt on (1-based); 0: never

    FinderServices services{[this]() -> AppModel* {
                                return ++lookups >= modelFromLookup && modelFromLookup > 0 ? &model : nullptr;
                            },
                            [this] { ++activations; }};
};

} // namespace

TEST(FinderServicesTest, ARequestWaitsForTheModelAndRunsOnce) {
    Harness harness;
    harness.modelFromLookup = 4;
    const std::vector<fs::path> files = {"/srv/a.txt", "/srv/b"};
    harness.services.compressFiles(files);
    EXPECT_EQ(harness.lookups, 0) << "the service returns before any attempt";

    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(testloop::runUntil([&] { return harness.model.pendingCreate().has_value(); }, 3s).satisfied);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(*harness.model.pendingCreate(), files);
    EXPECT_EQ(harness.lookups, 4);
    EXPECT_EQ(harness.activations, 4);
    EXPECT_GE(waited, 290ms) << "three retries, 0.1 s apart";
    testloop::runFor(300ms); // proves that no attempt follows the one that ran
    EXPECT_EQ(harness.lookups, 4) << "no attempt after the one that ran";
}

TEST(FinderServicesTest, WithoutAModelTheRequestIsDroppedAfterFiftyRetries) {
    Harness harness;
    harness.services.openArchive({"/srv/a.zip"});
    ASSERT_TRUE(testloop::runUntil([&] { return harness.lookups == 51; }, 10s).satisfied);
    testloop::runFor(300ms); // proves that no attempt follows the fiftieth retry
    EXPECT_EQ(harness.lookups, 51);
    EXPECT_EQ(harness.activations, 51);
    EXPECT_TRUE(harness.model.macSessions().isEmpty());
}

TEST(FinderServicesTest, AnEmptySelectionDoesNothing) {
    Harness harness;
    harness.modelFromLookup = 1;
    harness.services.compressFiles({});
    harness.services.extractHere({});
    harness.services.openArchive({});
    testloop::runFor(200ms); // proves that no attempt is made
    EXPECT_EQ(harness.lookups, 0);
    EXPECT_EQ(harness.activations, 0);
    EXPECT_FALSE(harness.model.pendingCreate());
}
