#pragma once

// A window for the interface's tests: a shown, active top-level window of the application's usual
// size whose content widget the presentations attach to, and helpers that wait on the event loop.

#include <QWidget>

#include <chrono>
#include <functional>

namespace uitest {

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
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(5));

} // namespace uitest
