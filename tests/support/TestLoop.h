#pragma once

// Drives the Qt event loop from a test: runs it until something holds, with a timeout, counting how
// often it turned meanwhile (a main thread that stayed blocked turns it zero times); and follows a
// coroutine to its end without blocking.

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace testloop {

using namespace std::chrono_literals;

struct LoopRun {
    bool satisfied = false; // the condition held before the timeout
    int turns = 0;          // ticks of a 1 ms timer seen meanwhile
};

// Runs the event loop until `condition` holds or `timeout` has passed; `condition` is checked before
// the first turn and after every turn.
LoopRun runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s);

// Runs the event loop for all of `duration`: for a test that proves something does not happen meanwhile.
void runFor(std::chrono::milliseconds duration);

// The outcome of a coroutine, filled in when it ends.
template <typename T> struct Settled {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template <> struct Settled<void> {
    bool done = false;
    std::exception_ptr error;
};

namespace detail {
template <typename T> QCoro::Task<> settleInto(QCoro::Task<T> task, std::shared_ptr<Settled<T>> settled) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            settled->value.emplace(co_await std::move(task));
    } catch (...) {
        settled->error = std::current_exception();
    }
    settled->done = true;
}
} // namespace detail

// Follows `task` (already started) to its end without blocking; the outcome is shared so that a task
// still pending when a test fails never writes into a finished test.
template <typename T> std::shared_ptr<Settled<T>> follow(QCoro::Task<T> task) {
    auto settled = std::make_shared<Settled<T>>();
    detail::settleInto(std::move(task), settled);
    return settled;
}

// Runs the event loop until the followed task has ended (or the timeout passed).
template <typename T>
LoopRun runUntilDone(const std::shared_ptr<Settled<T>>& settled, std::chrono::milliseconds timeout = 5s) {
    return runUntil([&] { return settled->done; }, timeout);
}

// Runs `task` to its end, turning the event loop meanwhile: its value, or what it threw; throws
// std::runtime_error when it has not ended after `timeout`.
template <typename T> T await(QCoro::Task<T> task, std::chrono::milliseconds timeout = 30s) {
    const auto settled = follow(std::move(task));
    if (!runUntilDone(settled, timeout).satisfied)
        throw std::runtime_error("the task did not end in time");
    if (settled->error)
        std::rethrow_exception(settled->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*settled->value);
}

} // namespace testloop
