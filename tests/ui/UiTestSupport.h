#pragma once

// Helpers for the interface's tests: a shown, active window of the application's usual size whose
// content widget the presentations attach to, and running an operation on the bus whose background
// work the test controls. Waiting on the event loop: TestLoop.h.

#include "TestLoop.h"
#include "UIBus.h"

#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>

namespace uitest {

using namespace std::chrono_literals;

class TestWindow {
public:
    TestWindow();
    ~TestWindow();

    QWidget& window() { return window_; }
    QWidget* content() { return content_; }

private:
    QWidget window_;
    QWidget* content_; // not owned (child)
};

// An operation run with UIBus::runThrowing whose work waits until the test releases it (it then
// returns `result`) or until it is cancelled (it then throws a plain runtime error, as an engine
// step would); `settled` is filled in when the operation's caller resumes.
struct HeldOperation {
    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<testloop::Settled<int>> settled;
};
std::shared_ptr<HeldOperation> startHeldOperation(UIBus& bus, QString title, int result = 7);

} // namespace uitest
