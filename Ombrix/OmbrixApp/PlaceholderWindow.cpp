/*
 * Builds an empty main window, not yet shown, which the caller owns.
 */
#include "PlaceholderWindow.h"

#include <QMainWindow>

std::unique_ptr<QMainWindow> makePlaceholderWindow() {
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(QStringLiteral("Ombrix"));
    window->resize(1080, 680);
    return window;
}
