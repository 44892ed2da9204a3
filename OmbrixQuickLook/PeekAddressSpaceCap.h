#pragma once

#include <QtGlobal>

#include <sys/resource.h>

// While it lives, the process may map at most `allowance` bytes more than it has mapped when the cap
// is made (the soft limit of its address space; a lower limit already set stays). An allocation past
// it fails, as libarchive reports it (ENOMEM), instead of taking gigabytes: the one bound that holds
// inside a single header read, which asks for all the bytes its header declares before it returns.
// Meant for the preview host, a process of its own whose only work while the cap lives is that read;
// other threads of the process meet the same cap. Does nothing in builds with AddressSanitizer, which
// maps terabytes up front and serves most allocations from them, and where the cap cannot be read.
class PeekAddressSpaceCap {
public:
    explicit PeekAddressSpaceCap(qint64 allowance);
    ~PeekAddressSpaceCap(); // gives back the limit there was before
    PeekAddressSpaceCap(const PeekAddressSpaceCap&) = delete;
    PeekAddressSpaceCap& operator=(const PeekAddressSpaceCap&) = delete;

private:
    bool capped_ = false;
    rlimit previous_{};
};
