#include "PeekEntryCollector.h"

#include "PeekEntryPath.h"

bool PeekEntryCollector::insertIfNew(const QString& path) {
    const qsizetype before = seen_.size();
    seen_.insert(path);
    return seen_.size() != before;
}

bool PeekEntryCollector::addAndCheckLimit(const PeekHeader& header, qsizetype limit) {
    const QString path = cleanEntryPath(header.rawName);
    if (isListedEntryPath(path)) {
        for (qsizetype slash = path.indexOf(QLatin1Char('/')); slash >= 0;
             slash = path.indexOf(QLatin1Char('/'), slash + 1)) {
            QString parent = path.left(slash);
            if (insertIfNew(parent))
                entries_.append(PeekEntry{.path = std::move(parent), .size = 0, .isDirectory = true});
        }
        if (insertIfNew(path))
            entries_.append(PeekEntry{.path = path,
                                      .size = header.isDirectory ? 0 : header.size,
                                      .isDirectory = header.isDirectory,
                                      .isEncrypted = header.isEncrypted});
    }
    return entries_.size() >= limit;
}
