#pragma once

#include <QCoroTask>

#include <utility>

// Starts a command's work without waiting for it: the task runs on by itself and frees itself when it
// ends (a QCoro task that is let go of before it finishes is detached, not cancelled). What the work
// touches must keep itself alive, as the model's commands do.
template <typename T> void startTask(QCoro::Task<T>&& task) {
    [[maybe_unused]] QCoro::Task<T> running = std::move(task);
}
