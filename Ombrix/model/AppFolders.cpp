/*
 * Picks the default folders from the desktop's standard locations and turns Qt's text into file
 * system paths.
 */
#include "AppFolders.h"

#include "PathText.h"

#include <QDir>
#include <QStandardPaths>

namespace fs = std::filesystem;

const fs::path& documentsFolder() {
    // Later calls return this same path, even if the desktop's setting changes while the program
    // runs.
    static const fs::path folder = [] {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return Platform::pathFromText(documents.isEmpty() ? QDir::homePath() : documents);
    }();
    return folder;
}

fs::path defaultDestinationFolder() {
    const QStringList downloads = QStandardPaths::standardLocations(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? documentsFolder() : Platform::pathFromText(downloads.first());
}
