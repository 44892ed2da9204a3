/*
 * Restores folder access before creating the service receiver, which a repeated call keeps rather
 * than replaces.
 */
#include "AppDelegate.h"

#include "FolderAccess.h"

#include <QApplication>

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {}

void AppDelegate::applicationWillFinishLaunching() {
    QApplication::setQuitOnLastWindowClosed(true);
    FolderAccess::restoreBookmarks();
    if (!services_)
        services_ = new FinderServices(this);
}
