/*
 * Exercises runThrowing, which runs a function on another thread while the bus shows an operation,
 * then resumes the awaiting caller from the main event loop. Each test starts the coroutine with
 * follow, inspects the bus before the loop turns, and then runs the loop until the settled state
 * is done. The work and the test meet through atomics, gates and stop tokens, which are captured
 * by reference and so must outlive the work. Covered are values, progress, errors, cancellation
 * and two overlapping operations.
 */
#include "TestLoop.h"
#include "UIBus.h"

#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <semaphore>
#include <thread>

using namespace testloop;

namespace {

// Ticks of a main-thread timer: work that waits for them proves that the main loop kept turning
// while the work ran.
class Heartbeat {
public:
    // The timer ticks in the thread that creates this object, so construct it on the main thread.
    Heartbeat() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { ++beats_; });
        timer_.start(1);
    }
    // Counts from the beats at the time of the call, not from zero. Call it only from a worker: on
    // the main thread it would block the very loop that delivers the ticks and never return.
    void waitFor(int beats) const {
        const int target = beats_ + beats;
        while (beats_ < target)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

private:
    QTimer timer_;
    // Atomic because the main thread increments it while a worker reads it.
    std::atomic<int> beats_{0};
};

// A gate that the main thread opens for a waiting worker.
struct Gate {
    // Starts closed. A release that comes before pass() is remembered, so the two may happen in
    // either order.
    std::binary_semaphore open{0};
    // The result is ignored: after five seconds the worker goes on as if the gate had opened.
    void pass() { open.try_acquire_for(std::chrono::seconds(5)); } // never hangs a failing test
    void release() { open.release(); }
};

// The flag starts as true so that a test expecting false passes only if the coroutine really got
// as far as looking.
struct Caught {
    int value = 0;
    std::optional<ArchiveError> archiveError;
    bool operationShownWhenResumed = true;
};

// Awaits runThrowing and notes, at the moment the caller resumes, whether the operation still shows.
QCoro::Task<Caught> runAndLook(UIBus& bus, OperationWork<int> work) {
    Caught caught;
    try {
        // Only ArchiveError is caught below; any other exception leaves this coroutine and ends up
        // in the error that follow records.
        caught.value = co_await bus.runThrowing<int>("Extracting a.zip", std::move(work));
    } catch (const ArchiveError& error) {
        caught.archiveError = error;
    }
    caught.operationShownWhenResumed = bus.operation() != nullptr;
    co_return caught;
}

// Has no time limit, so a test using it must cancel the operation or the work never ends.
void waitUntilCancelled(const std::stop_token& stop) {
    while (!stop.stop_requested())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

} // namespace

TEST(RunThrowing, RunsTheWorkOffTheMainThreadBehindAnOperationAndReturnsItsValue) {
    UIBus bus;
    Heartbeat heartbeat;
    // Starts as true, the failing value, so work that never ran cannot pass the check.
    std::atomic<bool> ranOnMainThread{true};
    const QThread* mainThread = QThread::currentThread();
    auto settled = follow(runAndLook(bus, [&](std::stop_token, const ProgressHandler&) {
        ranOnMainThread = QThread::currentThread() == mainThread;
        heartbeat.waitFor(5);
        return 42;
    }));

    // The operation is already on the bus although the loop has not turned since the call, so its
    // initial title and progress can be read here.
    const auto operation = bus.operation();
    ASSERT_TRUE(operation);
    EXPECT_EQ(operation->title(), "Extracting a.zip");
    EXPECT_EQ(operation->progress(), (OpProgress{0, 0, "Starting…"}));
    EXPECT_TRUE(operation->task());

    const LoopRun run = runUntilDone(settled);
    ASSERT_TRUE(run.satisfied);
    // The work waited for five ticks, and ticks are delivered only while the loop turns; a call
    // that blocked the main thread could not get here.
    EXPECT_GE(run.turns, 5);
    EXPECT_EQ(settled->value->value, 42);
    EXPECT_FALSE(settled->value->operationShownWhenResumed);
    EXPECT_FALSE(ranOnMainThread);
    EXPECT_FALSE(bus.operation());
}

TEST(RunThrowing, EveryProgressValueReachesTheOperationOnTheMainThreadInOrder) {
    UIBus bus;
    auto settled =
        follow(bus.runThrowing<int>("Testing a.zip", [](std::stop_token, const ProgressHandler& post) {
            for (int64_t done = 1; done <= 200; ++done)
                post(OpProgress{done, 200, "entry " + std::to_string(done)});
            return 0;
        }));
    // Sleeping does not turn the event loop, so even finished work can deliver neither its result
    // nor its progress yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the work is long done
    const auto operation = bus.operation();
    ASSERT_TRUE(operation) << "the caller resumes from the event loop only";
    EXPECT_FALSE(settled->done);
    std::vector<int64_t> seen;
    bool offMainThread = false;
    // Connecting this late still catches all 200 values, because none is delivered before the loop
    // runs. Without a context object the lambda runs in the emitting thread, which is what the
    // thread check relies on.
    QObject::connect(operation.get(), &RunningOperation::progressChanged, [&] {
        seen.push_back(operation->progress().done);
        offMainThread |= QThread::currentThread() != operation->thread();
    });

    ASSERT_TRUE(runUntilDone(settled).satisfied);
    runUntil([&] { return seen.size() == 200; }); // values may still arrive after the return
    ASSERT_EQ(seen.size(), 200u);
    // Entry i must hold i + 1, from 1 up to 200, so a merged, lost or reordered value fails.
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], static_cast<int64_t>(i + 1));
    EXPECT_EQ(operation->progress(), (OpProgress{200, 200, "entry 200"}));
    EXPECT_FALSE(offMainThread);
}

// Errors cross back to the caller unchanged (exceptions never cross the thread pool on their own).
TEST(RunThrowing, TheWorksErrorReachesTheCallerUnchangedAfterTheOperationWasRemoved) {
    UIBus bus;
    auto archiveFailure = follow(runAndLook(bus, [](std::stop_token, const ProgressHandler&) -> int {
        throw ArchiveError::passwordRequired(true);
    }));
    ASSERT_TRUE(runUntilDone(archiveFailure).satisfied);
    EXPECT_EQ(archiveFailure->value->archiveError, ArchiveError::passwordRequired(true));
    EXPECT_FALSE(archiveFailure->value->operationShownWhenResumed);

    // Followed directly rather than through runAndLook, since the exception is wanted in the
    // settled error.
    auto fileFailure =
        follow(bus.runThrowing<int>("Creating b.zip", [](std::stop_token, const ProgressHandler&) -> int {
            throw std::filesystem::filesystem_error("open", "/x/y",
                                                    std::make_error_code(std::errc::permission_denied));
        }));
    ASSERT_TRUE(runUntilDone(fileFailure).satisfied);
    try {
        // Rethrown to check that the concrete type, the code and the path all survived, not just
        // that something failed.
        std::rethrow_exception(fileFailure->error);
    } catch (const std::filesystem::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::make_error_code(std::errc::permission_denied));
        EXPECT_EQ(error.path1(), "/x/y");
    } catch (...) {
        ADD_FAILURE() << "the file error changed on its way";
    }
}

TEST(RunThrowing, AnyErrorAfterCancelBecomesCancelled) {
    UIBus bus;
    auto settled = follow(runAndLook(bus, [](std::stop_token stop, const ProgressHandler&) -> int {
        waitUntilCancelled(stop);
        throw ArchiveError::failed("The disk is full.");
    }));
    runFor(20ms); // proves that the work does not end before it is cancelled
    EXPECT_FALSE(settled->done);
    bus.operation()->task()->cancel();

    ASSERT_TRUE(runUntilDone(settled).satisfied);
    // The disk error thrown after the stop request is replaced; the caller sees only the
    // cancellation.
    EXPECT_EQ(settled->value->archiveError, ArchiveError::cancelled());
}

TEST(RunThrowing, AValueReturnedDespiteALateCancelIsDelivered) {
    UIBus bus;
    auto settled = follow(runAndLook(bus, [](std::stop_token stop, const ProgressHandler&) {
        waitUntilCancelled(stop);
        return 7;
    }));
    // The work returns only after it sees this request, so its 7 is certain to come after the
    // cancel, and a finished result wins over it.
    bus.operation()->task()->cancel();
    ASSERT_TRUE(runUntilDone(settled).satisfied);
    EXPECT_EQ(settled->value->value, 7);
    EXPECT_FALSE(settled->value->archiveError);
}

// A second operation replaces the first on screen; the first, ending later, leaves it there.
TEST(RunThrowing, AnOperationEndingAfterANewerOneLeavesTheNewerOneShown) {
    UIBus bus;
    Gate firstGate, secondGate;
    auto first =
        follow(bus.runThrowing<int>("Extracting a.zip", [&](std::stop_token, const ProgressHandler&) {
            firstGate.pass();
            return 1;
        }));
    // Kept for comparison, because the bus will hold the second operation from the next call on.
    const auto firstOperation = bus.operation();
    auto second = follow(bus.runThrowing<int>("Testing b.zip", [&](std::stop_token, const ProgressHandler&) {
        secondGate.pass();
        return 2;
    }));
    const auto secondOperation = bus.operation();
    EXPECT_NE(firstOperation, secondOperation);
    EXPECT_EQ(secondOperation->title(), "Testing b.zip");

    firstGate.release();
    ASSERT_TRUE(runUntilDone(first).satisfied);
    EXPECT_EQ(first->value, 1);
    // The first operation's end may clear the bus only if the bus still shows that same operation;
    // clearing it unconditionally would hide the second while it runs.
    EXPECT_EQ(bus.operation(), secondOperation);

    secondGate.release();
    ASSERT_TRUE(runUntilDone(second).satisfied);
    EXPECT_EQ(second->value, 2);
    EXPECT_FALSE(bus.operation());
}
