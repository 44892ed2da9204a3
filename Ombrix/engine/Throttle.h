#pragma once

#include "OpProgress.h"

#include <chrono>
#include <functional>

// Rate limit for progress reports: at most one delivery per 0.1 s. One per running operation,
// never shared between threads.
class Throttle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit Throttle(ProgressHandler handler, Clock clock = &std::chrono::steady_clock::now);

    // Delivers the report when strictly more than 0.1 s have passed since the last delivery;
    // otherwise drops it. The first report of an operation is always delivered.
    void tick(const OpProgress& report);
    // Delivers a closing report ("Done") without the time test.
    void finish(const OpProgress& report);

private:
    ProgressHandler handler_;
    Clock clock_;
    std::chrono::steady_clock::time_point last_;
};
