#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// A value that a coroutine awaits and that someone else delivers exactly once, on the main thread.
// The first call of the reply function delivers; later calls are ignored. The waiting coroutine is
// resumed from the event loop, never from inside the reply call, so whoever answers finishes first.
template <typename T> class OneShotAnswer {
public:
    std::function<void(T)> replyFunction() const {
        return [state = state_](T value) {
            if (state->answered)
                return;
            state->answered = true;
            state->value.emplace(std::move(value));
            if (const auto waiter = std::exchange(state->waiter, {}))
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        };
    }

    bool await_ready() const noexcept { return state_->answered; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { state_->waiter = waiter; }
    T await_resume() { return std::move(*state_->value); }

private:
    struct State {
        bool answered = false;
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};
