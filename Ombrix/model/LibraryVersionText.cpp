/*
 * Converts the archive engine's version line to a QString for display.
 */
#include "LibraryVersionText.h"

#include "LibraryVersion.h"

QString libraryVersionText() {
    return QString::fromStdString(ArchiveEngine::libraryVersionLine());
}
