/*
 * Sets up the shown window that presentations attach to, and starts bus operations that stay
 * running until a test lets them go. The test and the background work share only the atomic
 * release flag.
 */
#include "UiTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>
#include <thread>

namespace uitest {

TestWindow::TestWindow() : content_(new QWidget(&window_)) {
    auto* layout = new QVBoxLayout(&window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    window_.resize(1080, 680);
    window_.show();
    QApplication::setActiveWindow(&window_);
    (void)QTest::qWaitForWindowExposed(&window_);
}

TestWindow::~TestWindow() {
    // Dialogs are top-level windows, so one left open would otherwise stay visible into the next
    // test.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget))
            dialog->hide();
}

std::shared_ptr<HeldOperation> startHeldOperation(UIBus& bus, QString title, int result) {
    auto held = std::make_shared<HeldOperation>();
    // Captures the shared flag itself, so the work does not depend on the HeldOperation staying
    // alive.
    OperationWork<int> work = [release = held->release, result](std::stop_token stop,
                                                                const ProgressHandler&) {
        while (!release->load()) {
            if (stop.stop_requested())
                throw std::runtime_error("interrupted");
            std::this_thread::sleep_for(2ms);
        }
        return result;
    };
    held->settled = testloop::follow(bus.runThrowing<int>(std::move(title), std::move(work)));
    return held;
}

} // namespace uitest
