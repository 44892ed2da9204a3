/*
 * Turns a nested Qt event loop under a 1 ms ticker that rechecks the caller's condition, until the
 * condition holds or a single-shot timer quits the loop.
 */
#include "EventLoop.h"

#include <QEventLoop>
#include <QTimer>

namespace modeltest {

LoopRun runEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    LoopRun run;
    // A condition that already holds returns with zero turns; the loop is not entered.
    if ((run.satisfied = condition()))
        return run;
    QEventLoop loop;
    QTimer ticker; // ticks only while the loop turns
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        ++run.turns;
        if ((run.satisfied = condition()))
            loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    ticker.start(1);
    loop.exec();
    return run;
}

void runEventsFor(std::chrono::milliseconds duration) {
    runEventsUntil([] { return false; }, duration);
}

} // namespace modeltest
