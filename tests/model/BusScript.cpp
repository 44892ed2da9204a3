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

void BusScript::onPassword() {
    const auto request = bus_.passwordRequest();
    if (!request)
        return;
    passwordPrompts.push_back({request->name, request->wrong});
    std::optional<QString> answer;
    if (!passwords_.empty()) {
        answer = passwords_.front();
        passwords_.pop_front();
    }
    QTimer::singleShot(0, this, [this, id = request->id, answer] {
        const auto shown = bus_.passwordRequest();
        if (!shown || shown->id != id)
            return;
        bus_.setPasswordRequest(std::nullopt);
        shown->reply(answer);
    });
}

void BusScript::onText() {
    const auto request = bus_.textRequest();
    if (!request)
        return;
    textPrompts.push_back(*request);
    std::optional<QString> answer;
    if (!texts_.empty()) {
        answer = texts_.front();
        texts_.pop_front();
    }
    QTimer::singleShot(0, this, [this, id = request->id, answer] {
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
    if (!std::exchange(cancelNext_, false))
        return;
    connect(operation.get(), &RunningOperation::progressChanged, this, [operation = operation.get()] {
        if (operation->task())
            operation->task()->cancel();
    });
}

} // namespace modeltest
