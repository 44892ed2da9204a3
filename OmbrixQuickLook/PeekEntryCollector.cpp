#include "PeekEntryCollector.h"

#include "PeekEntryPath.h"

bool PeekEntryCollector::insertIfNew(const QByteArray& path) {
    const qsizetype before = seen_.size();
    seen_.insert(path);
    return seen_.size() != before;
}

bool PeekEntryCollector::addAndCheckLimit(const PeekHeader& header, qsizetype limit) {
    if (header.nameUnreadable) {
        // Nothing to clean or compare: each such entry is listed on its own under one U+FFFD.
        entries_.append(entryFor(header, QString(QChar::ReplacementCharacter)));
        return entries_.size() >= limit;
    }
    const QByteArray path = cleanEntryPath(header.name);
    if (isListedEntryPath(path)) {
        for (qsizetype slash = path.indexOf('/'); slash >= 0; slash = path.indexOf('/', slash + 1)) {
            const QByteArray parent = path.left(slash);
            if (insertIfNew(parent))
                entries_.append(
                    PeekEntry{.path = displayedEntryPath(parent), .size = 0, .isDirectory = true});
        }
        if (insertIfNew(path))
            entries_.append(entryFor(header, displayedEntryPath(path)));
    }
    return entries_.size() >= limit;
}

PeekEntry PeekEntryCollector::entryFor(const PeekHeader& header, const QString& shownPath) {
    return PeekEntry{.path = shownPath,
                     .size = header.isDirectory ? 0 : header.size,
                     .isDirectory = header.isDirectory,
                     .isEncrypted = header.isEncrypted};
}
