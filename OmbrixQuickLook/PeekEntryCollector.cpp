/*
 * Builds the list header by header: a name is cleaned, filtered and cut, then its parent folders
 * and the entry itself are each claimed against the set of paths already seen. The set and the
 * list grow together and persist across calls, so the order of the headers decides which entry
 * represents a path.
 */
#include "PeekEntryCollector.h"

#include "PeekEntryPath.h"

namespace {

PeekEntry folderEntry(const QByteArray& path) {
    return PeekEntry{.path = displayedEntryPath(path), .size = 0, .isDirectory = true};
}

} // namespace

// Room is checked first, so a path refused for lack of it is not recorded as seen. The set's size
// before and after the insertion tells whether the path was new.
bool PeekEntryCollector::claim(const QByteArray& path, qsizetype limit) {
    if (entries_.size() >= limit)
        return false;
    const qsizetype before = seen_.size();
    seen_.insert(path);
    return seen_.size() != before;
}

bool PeekEntryCollector::addAndCheckLimit(const PeekHeader& header, qsizetype limit) {
    if (header.nameUnreadable) {
        // Nothing to clean or compare: each such entry is listed on its own under one U+FFFD.
        if (entries_.size() < limit)
            entries_.append(entryFor(header, QString(QChar::ReplacementCharacter)));
        return entries_.size() >= limit;
    }
    const QByteArray cleanPath = cleanEntryPath(header.name);
    if (isListedEntryPath(cleanPath)) {
        const ShownEntryPath shown = shownEntryPath(cleanPath);
        cutAName_ = cutAName_ || shown.cut;
        const QByteArray& path = shown.path;
        // For "a/b/c.txt" this claims "a" and then "a/b". A later header for "a" itself then adds
        // no second row.
        for (qsizetype slash = path.indexOf('/'); slash >= 0; slash = path.indexOf('/', slash + 1)) {
            const QByteArray parent = path.left(slash);
            if (claim(parent, limit))
                entries_.append(folderEntry(parent));
        }
        // After a cut inside the folders, the path left names a folder, so the header's size and
        // encryption flag do not apply to it.
        if (claim(path, limit))
            entries_.append(shown.endsInFolder ? folderEntry(path)
                                               : entryFor(header, displayedEntryPath(path)));
    }
    return entries_.size() >= limit;
}

PeekEntry PeekEntryCollector::entryFor(const PeekHeader& header, const QString& shownPath) {
    return PeekEntry{.path = shownPath,
                     .size = header.isDirectory ? 0 : header.size,
                     .isDirectory = header.isDirectory,
                     .isEncrypted = header.isEncrypted};
}
