#pragma once

#include <QtGlobal>

#include <chrono>

// What one preview may spend stepping over the data of entries that must be decompressed to be
// passed (a compressed TAR): bytes decompressed, and time. A preview runs on the thread that draws the
// window, for files nobody chose to open, so a few kilobytes that declare gigabytes of data must not
// keep it busy; once either is spent, the list ends as a partial one.
//
// The defaults are far above what the first 2000 entries of an ordinary compressed archive take (tens
// of megabytes for a source tree): 1 GiB decompresses in about a second from gzip and in three to four
// from bzip2, and the time bounds the slower filters and machines. Stored data is never decompressed:
// a ZIP is listed from its directory, an uncompressed TAR is passed over by seeking.
struct PeekReadBudget {
    qint64 decompressedBytes = qint64(1) << 30;
    std::chrono::milliseconds time{5000};
};
