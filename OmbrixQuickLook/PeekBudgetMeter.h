#pragma once

#include "PeekProcessMemory.h"
#include "PeekReadBudget.h"

#include <QDeadlineTimer>

struct archive;

// What one read has spent of its budget: time since the meter was made, bytes decompressed, memory the
// process has taken since then. Once spent, it stays spent.
class PeekBudgetMeter {
public:
    explicit PeekBudgetMeter(const PeekReadBudget& budget);

    // Counts `bytes` of entry data that the read decoded.
    void countData(qint64 bytes) { dataBytes_ += bytes; }
    // Looks at the clock, at what `reader` has decompressed (the data counted, and what its outer filters
    // have handed on, headers included) and at the process's memory. Cheap enough for every block read.
    bool isSpent(archive* reader);
    // Whether an earlier look found the budget spent.
    bool wasSpent() const { return spent_; }

private:
    qint64 decompressedBytes(archive* reader) const;

    PeekReadBudget budget_;
    QDeadlineTimer deadline_;
    PeekProcessMemory memory_;
    qint64 residentAtStart_;
    qint64 dataBytes_ = 0;
    bool spent_ = false;
};
