/*
 * Builds a shown, activated window with a margin-free content widget for presentation tests, hides
 * leftover dialogs when it goes, and offers a timed wait that keeps the event loop running.
 */
#include "UiTestWindow.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QVBoxLayout>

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
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget))
            dialog->hide();
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    // qWaitFor takes its limit as an int in milliseconds.
    return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
}

} // namespace uitest
