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

// Answers the prompt now in `field` from `answers` (cancel when none is left) on the next turn of the
// event loop, as the presenter does: clear the field, then reply.
template <typename Request>
void BusScript::answerLater(const std::optional<Request>& field, std::deque<std::optional<QString>>& answers,
                            void (UIBus::*clear)(std::optional<Request>)) {
    std::optional<QString> answer;
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    QTimer::singleShot(0, this, [this, &field, clear, id = field->id, answer] {
        const auto shown = field;
        if (!shown || shown->id != id)
            return;
        (bus_.*clear)(std::nullopt);
        shown->reply(answer);
    });
}

void BusScript::onPassword() {
    const auto& request = bus_.passwordRequest();
    if (!request)
        return;
    passwordPrompts.push_back({request->name, request->wrong});
    answerLater(request, passwords_, &UIBus::setPasswordRequest);
}

void BusScript::onText() {
    const auto& request = bus_.textRequest();
    if (!request)
        return;
    textPrompts.push_back(*request);
    answerLater(request, texts_, &UIBus::setTextRequest);
}

void BusScript::onOperation() {
    const auto operation = bus_.operation();
    if (!operation)
        return;
    operations.push_back(operation->title());
    if (!std::exchange(cancelNext_, false))
        return;
    connect(operation.get(), &RunningOperation::progressChanged, this, [operation = operation.get()] {
        if (operation->task())
            operation->task()->cancel();
    });
}

} // namespace modeltest
