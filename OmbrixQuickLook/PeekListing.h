#pragma once

#include "PeekEntry.h"
#include "PeekReadBudget.h"

#include <QList>
#include <QString>

#include <optional>

class QUrl;

// What the preview shows of one archive: a flat list of at most 2000 entries read from its
// headers, a short format label, its size on disk and whether the read stopped early.
struct PeekListing {
    static constexpr qsizetype entryLimit = 2000;

    QList<PeekEntry> entries;     // sorted by path (sortEntries)
    QString format;               // display label such as "ZIP"; "" when unknown or the open failed
    qint64 archiveSize = 0;       // the file's size on disk; 0 when unavailable
    bool truncated = false;       // the list is incomplete: the read stopped at the entry limit or
                                  // spent its budget, or a name was cut to what the preview shows
    bool damaged = false;         // the archive is damaged or cut short: entries after the damage are missing
    std::optional<QString> error; // one of the PeekReadError texts

    // Reads the headers of the local file `url` (never its data, never asking for a password). Never
    // throws: every failure ends in `error`, with whatever was gathered before it; damage met after
    // entries were listed sets `damaged` instead. Stops once the list holds entryLimit entries, never
    // more, or once `budget` is spent (a header that asks for more memory than the budget leaves is
    // where the list ends), with `truncated` set. A ZIP file's directory is read record by record, so the time and
    // memory spent do not grow with the archive; no name costs more than what the preview shows of it.
    // A file that is no archive (plain text included; a compressed text is one file) is unreadable.
    static PeekListing read(const QUrl& url, const PeekReadBudget& budget = {});

    qint64 fileCount() const;       // entries that are not folders
    bool hasEncryptedEntry() const; // at least one entry is encrypted

    // Stable sort by path, one component at a time, each in the Finder-like order of the user's locale
    // (digit runs compare by value): every entry follows its own folder ("src", "src/main.c", then
    // "src old", "src-old", "src.txt"), and folders are not moved ahead of files.
    void sortEntries();
};
