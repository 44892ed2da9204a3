#include "ApplicationFront.h"

#include <QApplication>
#include <QWidget>

void bringApplicationToFront() {
    QWidget* first = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->windowType() != Qt::Window)
            continue;
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
        if (!first)
            first = window;
    }
    // A modal window (a password prompt, a sheet, an alert) keeps the keyboard: what the user types
    // next is meant for it, and the windows it blocks could not take the keys anyway.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    } else if (first) {
        first->activateWindow();
    }
}
