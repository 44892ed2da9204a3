/*
 * Passes progress reports to a handler and drops those that follow the last delivery too closely;
 * tick and finish share that time, and without a handler both do nothing.
 */
#include "Throttle.h"

namespace {
constexpr auto interval = std::chrono::milliseconds(100);
}

Throttle::Throttle(ProgressHandler handler, Clock clock)
    : handler_(std::move(handler)), clock_(std::move(clock)),
      last_(std::chrono::steady_clock::time_point::min()) {}

void Throttle::tick(const OpProgress& report) {
    if (!handler_)
        return;
    const auto now = clock_();
    // `last_` starts at the most distant past; compare without forming the overflowing difference.
    if (last_ != std::chrono::steady_clock::time_point::min() && now - last_ <= interval)
        return;
    // Dropped reports leave this time alone, so they don't delay the next delivery.
    last_ = now;
    handler_(report);
}

void Throttle::finish(const OpProgress& report) {
    if (!handler_)
        return;
    last_ = clock_();
    handler_(report);
}
