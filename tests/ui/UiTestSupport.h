#pragma once

// Helpers for the interface's tests: a shown, active window of the application's usual size whose
// content widget the presentations attach to; waiting on the event loop; and running an operation on
// the bus whose background work the test controls.

#include "UIBus.h"

#include <QWidget>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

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

// Runs the event loop until `condition` holds or `timeout` passes; whether it held.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s);

// An operation run with UIBus::runThrowing whose work waits until the test releases it (it then
// returns `result`) or until it is cancelled (it then throws a plain runtime error, as an engine
// step would).
struct HeldOperation {
    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
    bool done = false;
    std::optional<int> value;
    std::exception_ptr error;
};
std::shared_ptr<HeldOperation> startHeldOperation(UIBus& bus, QString title, int result = 7);

} // namespace uitest
