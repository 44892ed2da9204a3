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
    if (first)
        first->activateWindow();
}
