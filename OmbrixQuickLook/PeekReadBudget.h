#pragma once

#include <QtGlobal>

#include <chrono>

// What one preview may spend reading an archive through libarchive: bytes decompressed (headers and
// the data of entries passed over alike, whether an outer filter or the format itself decodes them),
// time, and memory. A preview runs on the thread that draws the window, for files nobody chose to open,
// so a few kilobytes that declare gigabytes must not keep it busy or take the machine's memory; once any
// of the three is spent, the list ends as a partial one.
//
// The defaults are far above what the first 2000 entries of an ordinary compressed archive take (tens
// of megabytes for a source tree): 1 GiB decompresses in about a second from gzip and in three to four
// from bzip2, and the time bounds the slower filters and machines. The memory covers the decoders of
// ordinary archives (xz at its strongest setting takes 65 MiB) and keeps the whole preview host under
// 300 MB; the process's address space is capped at twice as much while the read lasts. Stored data is
// never decompressed: a ZIP is listed from its directory, an uncompressed TAR is passed over by seeking.
struct PeekReadBudget {
    qint64 decompressedBytes = qint64(1) << 30;
    std::chrono::milliseconds time{5000};
    qint64 memoryBytes = qint64(112) << 20; // resident, more than the read began with
};
