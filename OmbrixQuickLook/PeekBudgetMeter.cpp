#include "PeekBudgetMeter.h"

#include <archive.h>

#include <algorithm>

PeekBudgetMeter::PeekBudgetMeter(const PeekReadBudget& budget)
    : budget_(budget), deadline_(budget.time), residentAtStart_(memory_.now().residentBytes) {}

bool PeekBudgetMeter::isSpent(archive* reader) {
    if (!spent_) {
        spent_ = deadline_.hasExpired() || decompressedBytes(reader) > budget_.decompressedBytes ||
                 memory_.now().residentBytes - residentAtStart_ > budget_.memoryBytes;
    }
    return spent_;
}

// The filter next to the format hands on every decompressed byte the format consumed; where no filter
// decodes the stream, only what the format decoded itself (the data counted) was decompressed.
qint64 PeekBudgetMeter::decompressedBytes(archive* reader) const {
    const qint64 filtered = archive_filter_count(reader) > 1 ? archive_filter_bytes(reader, 0) : 0;
    return std::max(filtered, dataBytes_);
}
