#pragma once

#include "AppLifetime.h"
#include "WorkOutcome.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <stop_token>
#include <utility>

// Runs `work` on the global thread pool, without an overlay, and suspends until it has ended; the
// caller resumes on the main thread from the event loop. `work` must capture only values that it may
// use from another thread. Quitting waits for it like for every flow: a work that runs on unseen would
// hold the process up after its window is gone. Called on the main thread.
template <typename T> QCoro::Task<WorkOutcome<T>> runInBackground(std::function<T()> work) {
    const AppLifetime::FlowHold hold;
    QFuture<WorkOutcome<T>> future = QtConcurrent::run([work = std::move(work)] {
        WorkOutcome<T> outcome;
        try {
            outcome.value.emplace(work());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    co_return co_await future;
}

// A stop token that is requested as soon as either of two others is. Lives on the stack of the work
// that passes token() on; not copyable.
class EitherStop {
public:
    EitherStop(const std::stop_token& first, const std::stop_token& second)
        : first_(first, Request{&source_}), second_(second, Request{&source_}) {}
    EitherStop(const EitherStop&) = delete;
    EitherStop& operator=(const EitherStop&) = delete;

    std::stop_token token() const { return source_.get_token(); }

private:
    struct Request {
        std::stop_source* source; // not owned: the enclosing EitherStop's
        void operator()() const { source->request_stop(); }
    };
    std::stop_source source_;
    std::stop_callback<Request> first_;
    std::stop_callback<Request> second_;
};
