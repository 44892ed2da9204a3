#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <utility>

// Runs `work` on the global thread pool and hands its result to `deliver` on the GUI thread, from the
// event loop, for as long as `context` lives: a result that arrives after `context` is destroyed is
// dropped unseen. `work` must capture only values it may use from another thread, and turns its own
// failures into a value. The work holds no flow of AppLifetime, as it has nothing to clean up: quitting
// does not wait for it while the windows close, only the process's end waits for the thread pool. A
// caller that starts a newer work whose result replaces an older one keeps its own count and ignores
// the older results in `deliver`. Called on the GUI thread.
template <typename T>
void runOffGuiThread(QObject* context, std::function<T()> work, std::function<void(T)> deliver) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, context, [watcher, deliver = std::move(deliver)] {
        watcher->deleteLater();
        deliver(watcher->future().takeResult());
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}
