#pragma once

#include <QByteArray>

#include <archive.h>

#include <memory>

class PeekBudgetMeter;

// The archive file as libarchive reads it: handed over in small blocks, and before each block the
// budget is looked at. A single header read may ask a filter for gigabytes before it returns (a name
// or a table that declares them), and libarchive's byte counts move only once it has them all; the
// filter asks for compressed input block by block meanwhile, so the budget is looked at throughout.
// Once it is spent, the next block is refused and libarchive reports a fatal error (the meter tells
// why). The file may be sought, so that stored data is passed over without reading it.
class PeekArchiveInput {
public:
    // 16 KiB: few enough calls for a fast read, often enough that no block decompresses to more
    // than a fraction of the memory budget in the common filters.
    static constexpr size_t blockSize = 16384;

    explicit PeekArchiveInput(PeekBudgetMeter& meter);
    ~PeekArchiveInput();
    PeekArchiveInput(const PeekArchiveInput&) = delete;
    PeekArchiveInput& operator=(const PeekArchiveInput&) = delete;

    // Opens the file at `path` and hands it to `reader` (archive_read_open1); returns libarchive's
    // result, ARCHIVE_FATAL when the file cannot be opened. The input must outlive the reader's use.
    int open(archive* reader, const QByteArray& path);

private:
    static la_ssize_t read(archive* reader, void* self, const void** block);
    static la_int64_t skip(archive* reader, void* self, la_int64_t request);
    static la_int64_t seek(archive* reader, void* self, la_int64_t offset, int whence);
    static int close(archive* reader, void* self);

    PeekBudgetMeter& meter_;
    std::unique_ptr<char[]> block_;
    int fd_ = -1;
};
