/*
 * Watches the application's events and turns a quit into the end of the event loop. The quit key
 * over a modal window becomes QCoreApplication::quit, whose Quit event then passes through the
 * same filter and takes the common path.
 */
#include "QuitRequests.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

QuitRequests::QuitRequests(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

QuitRequests::~QuitRequests() {
    // The instance is null once the application object is gone, and then there is no filter left
    // to remove.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

QKeySequence QuitRequests::shortcut() {
    return QKeySequence(Qt::CTRL | Qt::Key_Q);
}

namespace {

// A modal window blocks the application's shortcuts, Quit's among them, so its key press reaches the
// modal window's widgets instead.
bool isQuitKeyInAModalWindow(const QEvent& event) {
    if (event.type() != QEvent::KeyPress || !QApplication::activeModalWidget())
        return false;
    // The type test above is what makes this downcast valid.
    const auto& key = static_cast<const QKeyEvent&>(event);
    return QKeySequence(key.keyCombination()) == QuitRequests::shortcut();
}

} // namespace

bool QuitRequests::eventFilter(QObject* watched, QEvent* event) {
    if (isQuitKeyInAModalWindow(*event)) {
        QCoreApplication::quit();
        return true;
    }
    if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit)
        return false;
    QApplication::closeAllWindows();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            window->hide();
    }
    // Together with returning true, this replaces Qt's own handling of the event, which could
    // still give up the quit.
    QCoreApplication::exit(0);
    return true;
}
