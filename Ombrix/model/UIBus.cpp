/*
 * Publishes requests to the presenter through one field and one signal per kind, and routes the
 * answers back. Alerts and askPassword prompts that find their field occupied enter a queue, which
 * advances from the event loop after the field is cleared. Text prompts and toasts replace what is
 * shown, and a replaced prompt is answered with none so that its coroutine resumes. Requests are
 * told apart by id, so state is stored before a signal is emitted and late timers or withdrawals
 * can recognise what they refer to.
 */
#include "UIBus.h"

#include <QTimer>

#include <algorithm>

namespace {

// Two empty fields count as the same; otherwise both must be filled and carry equal ids.
template <typename Request>
bool sameRequest(const std::optional<Request>& a, const std::optional<Request>& b) {
    return a.has_value() == b.has_value() && (!a || a->id == b->id);
}

bool sameTexts(const UIBus::AlertInfo& a, const UIBus::AlertInfo& b) {
    return a.title == b.title && a.message == b.message;
}

} // namespace

UIBus::UIBus(std::chrono::milliseconds toastDuration, QObject* parent)
    : QObject(parent), toastDuration_(toastDuration) {}

void UIBus::setOperation(std::shared_ptr<RunningOperation> operation) {
    if (operation_ == operation)
        return;
    operation_ = std::move(operation);
    emit operationChanged();
}

// If operation 2 has replaced operation 1, the end of 1 leaves 2 on the bus.
void UIBus::endOperation(const std::shared_ptr<RunningOperation>& operation) {
    if (operation_ == operation)
        setOperation(nullptr);
}

// With A shown, B and C wait; clearing A publishes B from the event loop, and C stays queued until
// B is cleared too.
void UIBus::setAlert(std::optional<AlertInfo> alert) {
    const bool shown = alert && alert_ && alert_->id == alert->id;
    // A non-empty queue also makes a new alert wait: between a dismissal and showNextAlert the
    // field is empty, and the newcomer would otherwise jump the line.
    if (alert && !shown && (alert_ || !waitingAlerts_.empty())) {
        const auto same = [&](const AlertInfo& other) { return sameTexts(other, *alert); };
        if (!(alert_ && same(*alert_)) && std::ranges::none_of(waitingAlerts_, same))
            waitingAlerts_.push_back(std::move(*alert));
        return;
    }
    publishAlert(std::move(alert));
    // From the event loop: the presenter that cleared the field closes the dismissed box first.
    if (!alert_ && !waitingAlerts_.empty())
        QTimer::singleShot(0, this, &UIBus::showNextAlert);
}

void UIBus::publishAlert(std::optional<AlertInfo> alert) {
    const bool changed = !sameRequest(alert_, alert);
    alert_ = std::move(alert);
    if (changed)
        emit alertChanged();
}

// Checked again on arrival, since several clears can each schedule a call and an earlier one may
// have filled the field.
void UIBus::showNextAlert() {
    if (alert_ || waitingAlerts_.empty())
        return;
    AlertInfo next = std::move(waitingAlerts_.front());
    waitingAlerts_.pop_front();
    publishAlert(std::move(next));
}

// A request with the id already in the field is ignored entirely, so the stored one keeps its
// reply; publishAlert, by contrast, stores the new content without a signal.
template <typename Request>
void UIBus::publishPrompt(std::optional<Request>& field, std::optional<Request> request,
                          void (UIBus::*changed)()) {
    if (sameRequest(field, request))
        return;
    auto replaced = std::exchange(field, std::move(request));
    emit(this->*changed)();
    // The caller of a request replaced by another would otherwise wait forever: a request that is no
    // longer shown is never answered. Clearing the field (the presenter, before it replies) is no
    // replacement.
    if (replaced && field)
        replaced->reply(std::nullopt);
}

void UIBus::setPasswordRequest(std::optional<PasswordRequest> request) {
    publishPrompt(passwordRequest_, std::move(request), &UIBus::passwordRequestChanged);
    // From the event loop: the presenter that cleared the field replies and closes its prompt first.
    if (!passwordRequest_ && !waitingPasswordRequests_.empty())
        QTimer::singleShot(0, this, &UIBus::showNextPasswordRequest);
}

void UIBus::showNextPasswordRequest() {
    if (passwordRequest_ || waitingPasswordRequests_.empty())
        return;
    PasswordRequest next = std::move(waitingPasswordRequests_.front());
    waitingPasswordRequests_.pop_front();
    setPasswordRequest(std::move(next));
}

// Handles both a shown and a waiting prompt; an id found in neither place, such as one already
// answered, does nothing.
void UIBus::withdrawPasswordRequest(const QUuid& id) {
    std::optional<PasswordRequest> withdrawn;
    if (passwordRequest_ && passwordRequest_->id == id) {
        // Copied first because clearing the field destroys the bus's own request, and its reply is
        // still needed below.
        withdrawn = passwordRequest_;
        setPasswordRequest(std::nullopt);
    } else if (const auto waiting = std::ranges::find(waitingPasswordRequests_, id, &PasswordRequest::id);
               waiting != waitingPasswordRequests_.end()) {
        withdrawn = std::move(*waiting);
        waitingPasswordRequests_.erase(waiting);
    }
    // Replying comes last, when the bus no longer holds the request, so whatever the reply sets
    // off sees the updated state.
    if (withdrawn)
        withdrawn->reply(std::nullopt);
}

void UIBus::setTextRequest(std::optional<TextRequest> request) {
    publishPrompt(textRequest_, std::move(request), &UIBus::textRequestChanged);
}

void UIBus::setToast(std::optional<Toast> toast) {
    const bool changed = !sameRequest(toast_, toast);
    toast_ = std::move(toast);
    if (changed)
        emit toastChanged();
}

void UIBus::showToast(QString text, std::optional<std::filesystem::path> url) {
    Toast toast{QUuid::createUuid(), std::move(text), std::move(url)};
    showToastFor(std::move(toast));
}

void UIBus::showProblemToast(QString text) {
    Toast toast{QUuid::createUuid(), std::move(text), std::nullopt, true};
    showToastFor(std::move(toast));
}

// Timers are not cancelled, so each compares ids. With 6000 ms, toast A at 0 s and B at 4 s, A's
// timer at 6 s finds B and does nothing; B goes at 10 s.
void UIBus::showToastFor(Toast toast) {
    const QUuid id = toast.id;
    setToast(std::move(toast));
    // A precise timer: a coarse one may fire up to 5 % early and cut the toast's time short.
    QTimer::singleShot(toastDuration_, Qt::PreciseTimer, this, [this, id] {
        if (toast_ && toast_->id == id)
            setToast(std::nullopt);
    });
}

QCoro::Task<std::optional<QString>> UIBus::askText(QString title, QString initial, QString action) {
    OneShotAnswer<std::optional<QString>> answer;
    setTextRequest(TextRequest{QUuid::createUuid(), std::move(title), std::move(initial), std::move(action),
                               answer.replyFunction()});
    co_return co_await answer;
}

QCoro::Task<std::optional<QString>> UIBus::askPassword(QString name, bool wrong, std::stop_token withdraw) {
    if (withdraw.stop_requested())
        co_return std::nullopt; // the asker has gone already
    OneShotAnswer<std::optional<QString>> answer;
    PasswordRequest request{QUuid::createUuid(), std::move(name), wrong, answer.replyFunction()};
    // Kept apart because the request is moved away before the withdrawal callback needs its id.
    const QUuid id = request.id;
    if (passwordRequest_ || !waitingPasswordRequests_.empty())
        waitingPasswordRequests_.push_back(std::move(request));
    else
        setPasswordRequest(std::move(request));
    // Registered only after the request is shown or queued: if the stop has already been
    // requested, the callback runs right here and must find it. Leaving the coroutine unregisters
    // it.
    const std::stop_callback onWithdraw(std::move(withdraw), [this, id] { withdrawPasswordRequest(id); });
    co_return co_await answer;
}
