#include "TestLoop.h"
#include "UIBus.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace testloop;

TEST(UIBusToast, ANewBusHoldsNoRequest) {
    UIBus bus;
    EXPECT_FALSE(bus.operation());
    EXPECT_FALSE(bus.alert());
    EXPECT_FALSE(bus.passwordRequest());
    EXPECT_FALSE(bus.textRequest());
    EXPECT_FALSE(bus.toast());
}

// Two toasts with the same text inside one toast's time: the second replaces the first at once, the
// first's timer leaves it alone, and it stays for its own full time.
TEST(UIBusToast, ANewerToastOutlivesTheOlderToastsTimer) {
    const std::chrono::milliseconds duration = 1000ms;
    UIBus bus(duration);
    int changes = 0;
    QObject::connect(&bus, &UIBus::toastChanged, [&] { ++changes; });

    bus.showToast("Extracted 3 files to out", std::filesystem::path("/home/u/out"));
    ASSERT_TRUE(bus.toast());
    const UIBus::Toast first = *bus.toast();
    EXPECT_EQ(first.text, "Extracted 3 files to out");
    EXPECT_EQ(first.url, std::filesystem::path("/home/u/out"));

    runFor(400ms); // proves that the toast does not leave before its time
    ASSERT_EQ(bus.toast(), first) << "a toast must stay until its time is up";
    bus.showToast("Extracted 3 files to out", std::nullopt);
    QElapsedTimer secondShown;
    secondShown.start();
    ASSERT_TRUE(bus.toast());
    const UIBus::Toast second = *bus.toast();
    EXPECT_NE(second.id, first.id);
    EXPECT_FALSE(second.url);

    runFor(800ms); // the first toast's timer fires meanwhile, 200 ms before the second's
    EXPECT_EQ(bus.toast(), second);

    const LoopRun run = runUntil([&] { return !bus.toast(); });
    EXPECT_TRUE(run.satisfied);
    EXPECT_GE(secondShown.elapsed(), duration.count()) << "the toast left before its time";
    EXPECT_LT(secondShown.elapsed(), duration.count() + 1000);
    EXPECT_EQ(changes, 3); // first, second, gone
}
