/*
 * Plays the user's part on a UIBus: each change signal leads to a handler that reads the bus's
 * current value and records it for a test to check. Password and text prompts are then answered
 * from queues in order, with Cancel once a queue is empty. Answers go out through zero-delay
 * timers, so the event loop must turn before an operation waiting on a prompt can go on.
 */
#include "BusScript.h"

#include <QTimer>

namespace modeltest {

BusScript::BusScript(UIBus& bus) : bus_(bus) {
    connect(&bus, &UIBus::passwordRequestChanged, this, &BusScript::onPassword);
    connect(&bus, &UIBus::textRequestChanged, this, &BusScript::onText);
    connect(&bus, &UIBus::operationChanged, this, &BusScript::onOperation);
    connect(&bus, &UIBus::alertChanged, this, [this] {
        if (const auto alert = bus_.alert()) {
            alerts.push_back(*alert);
            QTimer::singleShot(0, this, [this] { bus_.setAlert(std::nullopt); });
        }
    });
    connect(&bus, &UIBus::toastChanged, this, [this] {
        if (const auto toast = bus_.toast())
            toasts.push_back(*toast);
    });
}

namespace {
// The next scripted answer; none (Cancel) when the script has run out.
std::optional<QString> nextAnswer(std::deque<std::optional<QString>>& answers) {
    std::optional<QString> answer;
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    return answer;
}
} // namespace

// Each prompt is answered on the next turn of the event loop, as the presenter does: clear the field,
// then reply.
void BusScript::onPassword() {
    const auto request = bus_.passwordRequest();
    if (!request)
        return;
    passwordPrompts.push_back({request->name, request->wrong});
    // A held prompt is recorded but takes no answer from the queue until it is released.
    if (!holdPasswords_)
        answerShownPassword();
}

void BusScript::releasePasswordPrompts() {
    holdPasswords_ = false;
    if (bus_.passwordRequest())
        answerShownPassword();
}

void BusScript::answerShownPassword() {
    // The answer leaves the queue here, not when the timer fires, so a prompt withdrawn in between
    // still uses one up. The id keeps it from reaching a later prompt.
    QTimer::singleShot(0, this, [this, id = bus_.passwordRequest()->id, answer = nextAnswer(passwords_)] {
        const auto shown = bus_.passwordRequest();
        if (!shown || shown->id != id)
            return;
        // Clearing after the reply could wipe a new prompt that the reply had put up.
        bus_.setPasswordRequest(std::nullopt);
        shown->reply(answer);
    });
}

void BusScript::onText() {
    const auto request = bus_.textRequest();
    if (!request)
        return;
    textPrompts.push_back(*request);
    QTimer::singleShot(0, this, [this, id = request->id, answer = nextAnswer(texts_)] {
        const auto shown = bus_.textRequest();
        if (!shown || shown->id != id)
            return;
        bus_.setTextRequest(std::nullopt);
        shown->reply(answer);
    });
}

void BusScript::onOperation() {
    const auto operation = bus_.operation();
    if (!operation)
        return;
    operations.push_back(operation->title());
    // The exchange resets the flag, so one request cancels one operation.
    if (!std::exchange(cancelNext_, false))
        return;
    // Cancels on a progress report, so the work is already under way. The raw pointer keeps the
    // connection from owning its own sender.
    connect(operation.get(), &RunningOperation::progressChanged, this, [operation = operation.get()] {
        if (operation->task())
            operation->task()->cancel();
    });
}

} // namespace modeltest
