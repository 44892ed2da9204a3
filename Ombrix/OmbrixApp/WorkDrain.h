#pragma once

#include "RunningOperation.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <vector>

class AppModel;

// Lets the application's running work end cleanly before the process ends, however the application
// was asked to quit: a split, an extraction or an edit is cancelled and its clean-up (parts, hidden
// extraction folders, temporary outputs) runs to its end. Watches every operation published on the
// model's bus from its construction on, so create it together with the model. Main thread only.
class WorkDrain : public QObject {
    Q_OBJECT
public:
    explicit WorkDrain(AppModel& model, QObject* parent = nullptr);

    // How long finish waits for cancelled work by default.
    static constexpr std::chrono::seconds defaultLimit{5};

    // Marks the application as quitting, answers open prompts with Cancel, closes the open sessions,
    // cancels every operation still running, and turns the event loop (ignoring requests to quit it)
    // until those operations and every flow holding an AppLifetime::FlowHold have ended, or `limit`
    // has passed. True when everything ended; false when work still runs after the limit: it is stuck
    // in a call that no cancellation reaches (opening a pipe that nobody writes to), and nothing it
    // does can be waited for.
    bool finish(std::chrono::milliseconds limit = defaultLimit);

private:
    void cancelEverything();
    bool everythingEnded();

    QPointer<AppModel> model_; // not owned
    std::vector<std::weak_ptr<RunningOperation>> operations_;
};
