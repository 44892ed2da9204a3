#pragma once

#include "OpProgress.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <stop_token>

// The handle of an operation's background work. The work yields nothing and never fails (its outcome
// travels separately); cancelling only asks the work to stop at its next check.
struct BackgroundTask {
    std::stop_source stopSource;
    QFuture<void> future;

    void cancel() const { std::stop_source(stopSource).request_stop(); }
};

// One long operation as the user sees it: a title, a progress value updated while the work runs, and
// the handle of the work, which the progress overlay's Cancel cancels. Main thread only, except post.
// Always held by std::shared_ptr (create); the object is deleted on the main thread whoever lets go last.
class RunningOperation : public QObject, public std::enable_shared_from_this<RunningOperation> {
    Q_OBJECT
public:
    static std::shared_ptr<RunningOperation> create(QString title);

    const QUuid& id() const { return id_; }
    const QString& title() const { return title_; }

    // Starts as done 0, total 0, "Starting…".
    const OpProgress& progress() const { return progress_; }
    void setProgress(const OpProgress& progress);

    // Empty until the work has started.
    const std::optional<BackgroundTask>& task() const { return task_; }
    void setTask(BackgroundTask task) { task_ = std::move(task); }

    // The progress callback given to the work: callable from any thread; every value reaches
    // `progress` on the main thread in an event of its own, in order. Holds the operation.
    ProgressHandler poster();

signals:
    void progressChanged();

private:
    explicit RunningOperation(QString title);

    QUuid id_;
    QString title_;
    OpProgress progress_;
    std::optional<BackgroundTask> task_;
};
