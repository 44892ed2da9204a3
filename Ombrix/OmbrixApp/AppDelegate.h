#pragma once

#include "FinderServices.h"

#include <QObject>

// The application's launch work: restores the allowed save folders and installs the receiver of the
// file-manager services. The application quits when its last window closes (Qt's default, which the
// delegate keeps). Main thread only; lives as long as the application.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);

    // Called once while the application starts, before any window shows.
    void applicationWillFinishLaunching();

    // Null until applicationWillFinishLaunching; then kept for the rest of the process.
    FinderServices* services() const { return services_; }

private:
    FinderServices* services_ = nullptr; // owned (child)
};
