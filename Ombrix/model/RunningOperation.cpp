/*
 * Keeps a long operation's state on its own thread while background work reports into it through
 * queued calls.
 */
#include "RunningOperation.h"

#include <QMetaObject>
#include <QThread>

namespace {

// The work's progress callback shares ownership, so the last reference may be dropped on a worker
// thread; deletion is then posted to the object's own thread.
void deleteOnOwnThread(QObject* object) {
    if (object->thread() == QThread::currentThread())
        delete object;
    else
        object->deleteLater();
}

} // namespace

RunningOperation::RunningOperation(QString title)
    : id_(QUuid::createUuid()), title_(std::move(title)), progress_{0, 0, "Starting…"} {}

std::shared_ptr<RunningOperation> RunningOperation::create(QString title) {
    return std::shared_ptr<RunningOperation>(new RunningOperation(std::move(title)), deleteOnOwnThread);
}

void RunningOperation::setProgress(const OpProgress& progress) {
    progress_ = progress;
    emit progressChanged();
}

// Each queued call carries its own copy of `self`, so the raw context pointer stays valid until
// that value is delivered.
ProgressHandler RunningOperation::poster() {
    return [self = shared_from_this()](const OpProgress& progress) {
        QMetaObject::invokeMethod(
            self.get(), [self, progress] { self->setProgress(progress); }, Qt::QueuedConnection);
    };
}
