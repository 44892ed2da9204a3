/*
 * Lowers the soft address space limit for the object's lifetime, measured from what is mapped at
 * construction, and puts the old limit back on destruction.
 */
#include "PeekAddressSpaceCap.h"

#include "PeekProcessMemory.h"

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
#define PEEK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PEEK_ADDRESS_SANITIZER 1
#endif
#endif

PeekAddressSpaceCap::PeekAddressSpaceCap([[maybe_unused]] qint64 allowance) {
#ifndef PEEK_ADDRESS_SANITIZER
    const qint64 mapped = PeekProcessMemory().now().addressSpaceBytes;
    if (mapped <= 0 || ::getrlimit(RLIMIT_AS, &previous_) != 0)
        return;
    rlimit capped = previous_;
    // Only the soft limit moves, because an unprivileged process could not raise a lowered hard
    // limit again.
    capped.rlim_cur = std::min<rlim_t>(previous_.rlim_cur, static_cast<rlim_t>(mapped + allowance));
    capped_ = ::setrlimit(RLIMIT_AS, &capped) == 0;
#endif
}

PeekAddressSpaceCap::~PeekAddressSpaceCap() {
    // Nothing is restored unless the cap really took effect.
    if (capped_)
        ::setrlimit(RLIMIT_AS, &previous_);
}
