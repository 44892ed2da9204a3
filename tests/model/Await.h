#pragma once

// Runs a model coroutine to its end from a test, turning the event loop meanwhile.

#include "EventLoop.h"

#include <QCoroTask>

#include <chrono>
#include <stdexcept>

namespace modeltest {

namespace detail {
inline QCoro::Task<bool> finished(QCoro::Task<void> task) {
    co_await std::move(task);
    co_return true;
}
} // namespace detail

// The task's value once it has ended; throws what it threw, or std::runtime_error after `timeout`.
template <typename T>
T await(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    auto settled = settle(std::move(task));
    if (!waitUntilSettled(settled, timeout).satisfied)
        throw std::runtime_error("the task did not end in time");
    if (settled->error)
        std::rethrow_exception(settled->error);
    return std::move(*settled->value);
}

inline void await(QCoro::Task<void> task, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    await(detail::finished(std::move(task)), timeout);
}

} // namespace modeltest
