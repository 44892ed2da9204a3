#include "components/OffGuiThread.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// What a work and its delivery saw; shared with the work, which may outlive the context.
struct Trace {
    std::atomic<bool> release = false;
    std::atomic<bool> ended = false;
    std::atomic<QThread*> workThread = nullptr;
    QThread* deliveryThread = nullptr;
    std::optional<int> delivered;
};

} // namespace

// The work runs on the global thread pool, which the process waits for before it ends, never on the GUI
// thread; its result reaches the context on the GUI thread, from the event loop, unless the context is
// gone by then.
TEST(OffGuiThread, RunsOnThePoolAndDeliversOnTheGuiThreadOnlyToALivingContext) {
    struct Case {
        std::string name;
        bool destroyContext; // while the work runs
        bool delivered;
    };
    const std::vector<Case> cases = {
        {"living context", false, true},
        {"context destroyed", true, false},
    };
    QThreadPool& pool = *QThreadPool::globalInstance();
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto trace = std::make_shared<Trace>();
        auto context = std::make_unique<QObject>();
        runOffGuiThread<int>(
            context.get(),
            [trace] {
                trace->workThread = QThread::currentThread();
                while (!trace->release)
                    QThread::msleep(1);
                trace->ended = true;
                return 42;
            },
            [trace](int value) {
                trace->deliveryThread = QThread::currentThread();
                trace->delivered = value;
            });
        EXPECT_FALSE(pool.waitForDone(0)); // the work holds the pool
        if (testCase.destroyContext)
            context.reset();
        trace->release = true;
        pool.waitForDone();
        EXPECT_TRUE(trace->ended);
        EXPECT_NE(trace->workThread.load(), nullptr);
        EXPECT_NE(trace->workThread.load(), QCoreApplication::instance()->thread());
        EXPECT_FALSE(trace->delivered); // nothing reaches the context but through its event loop

        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(trace->delivered, testCase.delivered ? std::optional<int>(42) : std::nullopt);
        if (testCase.delivered) {
            EXPECT_EQ(trace->deliveryThread, QCoreApplication::instance()->thread());
        }
    }
}
