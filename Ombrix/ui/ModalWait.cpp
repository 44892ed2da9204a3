#include "ModalWait.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

ModalWait::ModalWait(std::function<void()> resume, QObject* parent)
    : QObject(parent), resume_(std::move(resume)) {}

bool ModalWait::holdWhileModal(const QWidget* except) {
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == except)
        return false;
    wait();
    return true;
}

void ModalWait::wait() {
    if (std::exchange(waiting_, true))
        return;
    qApp->installEventFilter(this);
}

// Every window that a modal window blocked hears that it is free again when the modal window hides or
// goes. The change runs from a timer: the modal window's own event loop may still be on its way out.
bool ModalWait::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::WindowUnblocked && waiting_) {
        waiting_ = false;
        qApp->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] { resume_(); });
    }
    return false;
}
