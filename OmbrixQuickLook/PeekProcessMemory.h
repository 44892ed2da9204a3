#pragma once

#include <QtGlobal>

// The memory of this process as the system counts it, read from /proc/self/statm, which stays open
// for the probe's life so that each look costs one read.
class PeekProcessMemory {
public:
    PeekProcessMemory();
    ~PeekProcessMemory();
    PeekProcessMemory(const PeekProcessMemory&) = delete;
    PeekProcessMemory& operator=(const PeekProcessMemory&) = delete;

    struct Usage {
        qint64 addressSpaceBytes = 0; // every mapping, touched or not
        qint64 residentBytes = 0;     // what is in memory now
    };
    // Both 0 when the system does not tell.
    Usage now() const;

private:
    int fd_ = -1;
};
