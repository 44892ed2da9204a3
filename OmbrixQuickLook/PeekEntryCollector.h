#pragma once

#include "PeekEntry.h"
#include "PeekHeader.h"

#include <QList>
#include <QSet>

// Turns headers into the preview's flat list: cleans each path, leaves out junk, adds every missing
// parent folder (shortest first) and keeps only the first entry of a path. Paths are compared as the
// stored bytes, so two names that differ only in bytes shown as U+FFFD are both listed; a header
// whose name could not be read is listed as U+FFFD, never dropped.
class PeekEntryCollector {
public:
    // Lists one header, then tells whether the list reached `limit` entries (one header may add
    // several folders, so it can end a little above the limit). A header that adds nothing counts too.
    bool addAndCheckLimit(const PeekHeader& header, qsizetype limit);

    const QList<PeekEntry>& entries() const { return entries_; }
    QList<PeekEntry> takeEntries() { return std::move(entries_); }

private:
    // Inserts `path` and tells whether it was new: one lookup per path.
    bool insertIfNew(const QByteArray& path);
    static PeekEntry entryFor(const PeekHeader& header, const QString& shownPath);

    QSet<QByteArray> seen_;
    QList<PeekEntry> entries_;
};
