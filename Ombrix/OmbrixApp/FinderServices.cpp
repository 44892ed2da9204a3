/*
 * Runs a service's action as soon as a model can be found. Each service only picks the model call
 * and passes it to deliver, which sets a one-shot timer; the timer calls attempt, which runs the
 * action or goes back to deliver with the next number.
 */
#include "FinderServices.h"

#include "AppModel.h"
#include "ApplicationFront.h"

#include <QTimer>

namespace fs = std::filesystem;

FinderServices::FinderServices(QObject* parent)
    : FinderServices(&AppModel::shared, &bringApplicationToFront, parent) {}

FinderServices::FinderServices(ModelLookup lookup, Activation activate, QObject* parent)
    : QObject(parent), lookup_(std::move(lookup)), activate_(std::move(activate)) {}

void FinderServices::compressFiles(std::vector<fs::path> files) {
    deliver([](AppModel& model, const std::vector<fs::path>& urls) { model.requestCreate(urls); },
            std::move(files), 0);
}

void FinderServices::extractHere(std::vector<fs::path> files) {
    // The flow runs on by itself; nothing waits for it.
    deliver([](AppModel& model, const std::vector<fs::path>& urls) { model.extractHere(urls); },
            std::move(files), 0);
}

void FinderServices::openArchive(std::vector<fs::path> files) {
    deliver([](AppModel& model, const std::vector<fs::path>& urls) { model.handleOpen(urls); },
            std::move(files), 0);
}

void FinderServices::deliver(Action action, std::vector<fs::path> files, int attemptNumber) {
    // An empty list ends here, so the application is not even brought to the front.
    if (files.empty())
        return;
    // Even the first attempt goes through a timer, so the action never runs inside the caller.
    // With this object as context, a pending timer lapses when it is destroyed.
    QTimer::singleShot(attemptNumber == 0 ? std::chrono::milliseconds(0) : retryDelay, this,
                       [this, action = std::move(action), files = std::move(files), attemptNumber]() mutable {
                           attempt(std::move(action), std::move(files), attemptNumber);
                       });
}

void FinderServices::attempt(Action action, std::vector<fs::path> files, int attemptNumber) {
    activate_();
    if (AppModel* model = lookup_()) {
        action(*model, files);
        return;
    }
    // Attempts are numbered 0 to 50, so the last comes about 5 seconds after the first (50 × 100
    // ms).
    if (attemptNumber < maximumRetries)
        deliver(std::move(action), std::move(files), attemptNumber + 1);
}
