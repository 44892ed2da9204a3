#pragma once

#include "PeekEntry.h"
#include "PeekHeader.h"

#include <QList>
#include <QSet>

// Turns headers into the preview's flat list: cleans each path, leaves out junk, cuts what is longer or
// deeper than the preview shows (shownEntryPath), adds every missing parent folder (shortest first)
// and keeps only the first entry of a path. Paths are compared as the stored bytes, so two names that
// differ only in bytes shown as U+FFFD are both listed; a header whose name could not be read is listed
// as U+FFFD, never dropped. What one header costs is bounded by the cut, whatever its name.
class PeekEntryCollector {
public:
    // Lists one header, then tells whether the list reached `limit` entries. The list never grows
    // past the limit: a header whose folders reach it leaves out the rest of them and itself. A header
    // that adds nothing counts too.
    bool addAndCheckLimit(const PeekHeader& header, qsizetype limit);

    const QList<PeekEntry>& entries() const { return entries_; }
    QList<PeekEntry> takeEntries() { return std::move(entries_); }
    // Some name was cut to what the preview shows: the list lacks what lies past the cut.
    bool cutAName() const { return cutAName_; }

private:
    // Whether `path` gets a row: the list has room and the path is new (then it is no longer). One
    // lookup per path.
    bool claim(const QByteArray& path, qsizetype limit);
    static PeekEntry entryFor(const PeekHeader& header, const QString& shownPath);

    QSet<QByteArray> seen_;
    QList<PeekEntry> entries_;
    bool cutAName_ = false;
};
