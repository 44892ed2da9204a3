#include "WorkDrain.h"

#include "AppLifetime.h"
#include "AppModel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto checkInterval = 20ms;

// The presenter's order: the slot is cleared before the reply is given.
template <typename Request>
void cancelPrompt(const std::optional<Request>& shown, void (UIBus::*clear)(std::optional<Request>),
                  UIBus& bus) {
    if (!shown)
        return;
    const auto reply = shown->reply;
    (bus.*clear)(std::nullopt);
    reply(std::nullopt);
}

} // namespace

WorkDrain::WorkDrain(AppModel& model, QObject* parent) : QObject(parent), model_(&model) {
    connect(&model.bus(), &UIBus::operationChanged, this, [this] {
        std::erase_if(operations_, [](const auto& operation) { return operation.expired(); });
        if (const auto& operation = model_->bus().operation())
            operations_.push_back(operation);
    });
}

bool WorkDrain::finish(std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    AppLifetime::beginQuitting();
    if (model_) {
        for (const auto& session : model_->macSessions())
            session->close();
    }
    // A timer keeps the loop waking up; processEvents, unlike exec, is not ended by a quit request.
    QTimer tick;
    tick.start(checkInterval);
    QEventLoop loop;
    for (;;) {
        cancelEverything();
        // An answered or withdrawn prompt resumes its flow from the event loop: run what is posted, so
        // that a flow waiting on a prompt (a load asking for its password) ends before the program does.
        QCoreApplication::sendPostedEvents();
        if (everythingEnded())
            return true;
        if (deadline.hasExpired())
            return false;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void WorkDrain::cancelEverything() {
    if (model_) {
        UIBus& bus = model_->bus();
        cancelPrompt(bus.passwordRequest(), &UIBus::setPasswordRequest, bus);
        cancelPrompt(bus.textRequest(), &UIBus::setTextRequest, bus);
    }
    for (const auto& watched : operations_) {
        if (const auto operation = watched.lock(); operation && operation->task())
            operation->task()->cancel();
    }
}

bool WorkDrain::everythingEnded() {
    std::erase_if(operations_, [](const auto& operation) { return operation.expired(); });
    return operations_.empty() && AppLifetime::runningFlows() == 0;
}
