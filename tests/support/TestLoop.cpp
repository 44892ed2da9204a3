/*
 * Waits by turning a nested Qt event loop, with a 1 ms timer that rechecks the condition and a
 * single shot that ends the wait at the timeout.
 */
#include "TestLoop.h"

#include <QEventLoop>
#include <QTimer>

namespace testloop {

LoopRun runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    LoopRun run;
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

void runFor(std::chrono::milliseconds duration) {
    // The condition never holds, so the timeout alone ends the wait.
    runUntil([] { return false; }, duration);
}

} // namespace testloop
