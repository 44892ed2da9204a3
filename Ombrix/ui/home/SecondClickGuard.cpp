#include "home/SecondClickGuard.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

void SecondClickGuard::afterClick(QWidget* window) {
    new SecondClickGuard(window);
}

SecondClickGuard::SecondClickGuard(QWidget* window) : QObject(window), window_(window) {
    qApp->installEventFilter(this);
}

// The mouse events are taken where they reach the window, before any widget in it sees them.
bool SecondClickGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_->windowHandle())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The platform marks the press that makes a double click.
        swallowing_ = static_cast<QMouseEvent*>(event)->flags().testFlag(Qt::MouseEventCreatedDoubleClick);
        if (!swallowing_)
            finish();
        return swallowing_;
    case QEvent::MouseButtonDblClick:
        return swallowing_;
    case QEvent::MouseButtonRelease:
        if (swallowing_)
            finish();
        return swallowing_;
    default:
        return false;
    }
}

void SecondClickGuard::finish() {
    qApp->removeEventFilter(this);
    deleteLater();
}
