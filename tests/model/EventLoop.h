#pragma once

// Drives coroutines from a test: runs the Qt event loop until something holds, with a timeout, and
// counts how often the loop turned meanwhile (a blocked main thread turns it zero times).

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace modeltest {

using namespace std::chrono_literals;

struct LoopRun {
    bool satisfied = false; // the condition held before the timeout
    int turns = 0;          // ticks of a 1 ms timer seen meanwhile
};

// Runs the event loop until `condition` holds or `timeout` has passed.
LoopRun runEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s);

// Runs the event loop for `duration`.
void runEventsFor(std::chrono::milliseconds duration);

// The outcome of a coroutine, filled in when it ends.
template <typename T> struct Settled {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

namespace detail {
template <typename T> QCoro::Task<> awaitInto(QCoro::Task<T> task, std::shared_ptr<Settled<T>> settled) {
    try {
        settled->value.emplace(co_await std::move(task));
    } catch (...) {
        settled->error = std::current_exception();
    }
    settled->done = true;
}
} // namespace detail

// Follows `task` (already started) to its end without blocking; the result is shared so that a task
// still pending when a test fails never writes into a finished test.
template <typename T> std::shared_ptr<Settled<T>> settle(QCoro::Task<T> task) {
    auto settled = std::make_shared<Settled<T>>();
    detail::awaitInto(std::move(task), settled);
    return settled;
}

// Runs the event loop until the task has ended (or the timeout passed).
template <typename T>
LoopRun waitUntilSettled(const std::shared_ptr<Settled<T>>& settled, std::chrono::milliseconds timeout = 5s) {
    return runEventsUntil([&] { return settled->done; }, timeout);
}

} // namespace modeltest
