/*
 * Leaves a theme that has a "folder" icon untouched; otherwise appends the XDG icon folders behind
 * Qt's existing search paths, skipping duplicates, before it switches the theme.
 */
#include "HostIconTheme.h"

#include <QIcon>
#include <QStandardPaths>

void useDesktopIconTheme() {
    if (QIcon::hasThemeIcon(QStringLiteral("folder")))
        return;
    QStringList searchPaths = QIcon::themeSearchPaths();
    const QStringList iconFolders = QStandardPaths::locateAll(
        QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    for (const QString& folder : iconFolders) {
        if (!searchPaths.contains(folder))
            searchPaths.append(folder);
    }
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(QStringLiteral("Adwaita"));
}
