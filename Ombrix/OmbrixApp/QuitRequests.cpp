#include "QuitRequests.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

QuitRequests::QuitRequests(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

QuitRequests::~QuitRequests() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool QuitRequests::eventFilter(QObject* watched, QEvent* event) {
    if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit)
        return false;
    QApplication::closeAllWindows();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            window->hide();
    }
    QCoreApplication::exit(0);
    return true;
}
