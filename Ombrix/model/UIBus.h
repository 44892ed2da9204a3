#pragma once

#include "ArchiveError.h"
#include "OneShotAnswer.h"
#include "OpProgress.h"
#include "RunningOperation.h"
#include "WorkOutcome.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// The work behind a running operation: a synchronous function run off the main thread. It receives
// the task's stop token and a progress callback callable from any thread, and returns the result or
// throws.
template <typename T> using OperationWork = std::function<T(std::stop_token, const ProgressHandler&)>;

// The one channel from the application's logic to the user. Logic publishes a request here (a running
// operation, an alert, a prompt, a toast); the window's presentations draw it and answer the prompts.
// Each field holds at most one request: publishing a new one replaces the old. Alerts, and password
// prompts asked with askPassword, wait their turn instead: one alert or archive's prompt never pushes
// another's away before the user has read or answered it.
// Main thread only; one bus per process, living as long as the application model.
class UIBus : public QObject {
    Q_OBJECT
public:
    // A short message at the bottom of the window. Two toasts are equal when their ids are.
    struct Toast {
        QUuid id;
        QString text;
        std::optional<std::filesystem::path> url; // what the toast's "Show" reveals
        bool isProblem = false;                   // says that something the user asked for did not happen
        bool operator==(const Toast& other) const { return id == other.id; }
    };

    // A prompt for one line of text. reply takes the text, or none for Cancel.
    struct TextRequest {
        QUuid id;
        QString title;
        QString initial;
        QString action; // the confirming button's title
        std::function<void(std::optional<QString>)> reply;
    };

    // A prompt for an archive's password. reply takes the password, or none for Cancel.
    struct PasswordRequest {
        QUuid id;
        QString name; // display name of the archive
        bool wrong = false;
        std::function<void(std::optional<QString>)> reply;
    };

    // An alert with a single "OK"; it needs no answer.
    struct AlertInfo {
        QUuid id;
        QString title;
        QString message;
    };

    static constexpr std::chrono::milliseconds defaultToastDuration{6000};

    // A bus with every field empty. `toastDuration` is how long each toast stays on screen.
    explicit UIBus(std::chrono::milliseconds toastDuration = defaultToastDuration, QObject* parent = nullptr);

    // The published fields; each change emits its signal.
    const std::shared_ptr<RunningOperation>& operation() const { return operation_; }
    const std::optional<AlertInfo>& alert() const { return alert_; }
    const std::optional<PasswordRequest>& passwordRequest() const { return passwordRequest_; }
    const std::optional<TextRequest>& textRequest() const { return textRequest_; }
    const std::optional<Toast>& toast() const { return toast_; }

    // Callers publish alerts directly; the presenter clears the alert when it is dismissed. An alert
    // published while another one is shown waits, and is published once the shown one is cleared (from
    // the event loop, so that the presenter closes the dismissed box first), in the order published. An
    // alert whose title and message equal those of the shown one or of one waiting is not shown twice.
    // Clearing the field dismisses only the alert shown.
    void setAlert(std::optional<AlertInfo> alert);
    // The presenter clears a prompt's field before it calls the prompt's reply; the bus itself clears it
    // only for a prompt withdrawn by its asker (see askPassword). A pending request replaced by a
    // different one is answered with none. Once the password field is clear, the next waiting prompt of
    // askPassword is published, from the event loop.
    void setPasswordRequest(std::optional<PasswordRequest> request);
    void setTextRequest(std::optional<TextRequest> request);

    // Shows a toast (replacing any toast shown) for toastDuration; a toast is removed only by its own
    // timer or by a newer toast, never by an older toast's timer.
    void showToast(QString text, std::optional<std::filesystem::path> url);
    // The same for a toast that says something did not happen (a hand-off the desktop did not take).
    void showProblemToast(QString text);

    // Publishes a text prompt and suspends until it is answered: the text, or none when cancelled.
    // A prompt that a newer one replaces before it is answered is answered with none.
    QCoro::Task<std::optional<QString>> askText(QString title, QString initial, QString action);

    // Publishes a password prompt and suspends until it is answered: the password, or none when
    // cancelled. While another password prompt is shown, this one waits and is published after those
    // asked before it, one at a time. When `withdraw` is requested before the answer (its asker has gone
    // away; requested on the main thread), the prompt is taken off the bus, or out of the waiting line,
    // and answered with none.
    QCoro::Task<std::optional<QString>> askPassword(QString name, bool wrong, std::stop_token withdraw = {});

    // Runs `work` on the thread pool behind a new RunningOperation titled `title` (shown in place of any
    // operation shown) and suspends until it ends. Returns the work's result, or throws its error
    // unchanged, except that any error thrown once the operation was cancelled becomes
    // ArchiveError::cancelled. A value returned after cancellation is still returned. The operation is
    // taken off the bus before this returns or throws, unless a newer operation has replaced it. The
    // caller always resumes from the event loop (a QCoreApplication must exist).
    template <typename T> QCoro::Task<T> runThrowing(QString title, OperationWork<T> work);

signals:
    void operationChanged();
    void alertChanged();
    void passwordRequestChanged();
    void textRequestChanged();
    void toastChanged();

private:
    template <typename T>
    static void startWork(RunningOperation& operation, OperationWork<T> work,
                          std::function<void(WorkOutcome<T>)> deliver);
    template <typename Request>
    void publishPrompt(std::optional<Request>& field, std::optional<Request> request,
                       void (UIBus::*changed)());
    void showNextPasswordRequest();
    void publishAlert(std::optional<AlertInfo> alert);
    void showNextAlert();
    void withdrawPasswordRequest(const QUuid& id);
    void setOperation(std::shared_ptr<RunningOperation> operation);
    void endOperation(const std::shared_ptr<RunningOperation>& operation);
    void setToast(std::optional<Toast> toast);
    void showToastFor(Toast toast);

    std::chrono::milliseconds toastDuration_;
    std::shared_ptr<RunningOperation> operation_;
    std::optional<AlertInfo> alert_;
    std::deque<AlertInfo> waitingAlerts_; // published while another one was shown
    std::optional<PasswordRequest> passwordRequest_;
    std::deque<PasswordRequest> waitingPasswordRequests_; // asked while another one was shown
    std::optional<TextRequest> textRequest_;
    std::optional<Toast> toast_;
};

// Starts the work on the thread pool and stores its handle in the operation. The outcome, value or
// error, is handed to `deliver` on the main thread, from the event loop: exceptions never cross
// QtConcurrent, and the caller never resumes inside the call that started the work.
template <typename T>
void UIBus::startWork(RunningOperation& operation, OperationWork<T> work,
                      std::function<void(WorkOutcome<T>)> deliver) {
    std::stop_source stopSource;
    QFuture<void> future = QtConcurrent::run([work = std::move(work), post = operation.poster(), stopSource,
                                              deliver = std::move(deliver)] {
        WorkOutcome<T> outcome;
        try {
            outcome.value.emplace(work(stopSource.get_token(), post));
        } catch (...) {
            outcome.error = stopSource.stop_requested() ? std::make_exception_ptr(ArchiveError::cancelled())
                                                        : std::current_exception();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [deliver, outcome = std::move(outcome)]() mutable { deliver(std::move(outcome)); },
            Qt::QueuedConnection);
    });
    operation.setTask(BackgroundTask{stopSource, future});
}

template <typename T> QCoro::Task<T> UIBus::runThrowing(QString title, OperationWork<T> work) {
    const auto operation = RunningOperation::create(std::move(title));
    setOperation(operation);
    OneShotAnswer<WorkOutcome<T>> finished;
    startWork<T>(*operation, std::move(work), finished.replyFunction());
    WorkOutcome<T> outcome = co_await finished;
    endOperation(operation);
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}
