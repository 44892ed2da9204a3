#pragma once

#include <cstdint>
#include <limits>

// sum + value, stopping at the limit of the 64-bit range instead of leaving it (sizes from an archive's
// headers may be anything).
inline int64_t addSaturating(int64_t sum, int64_t value) {
    int64_t result;
    if (!__builtin_add_overflow(sum, value, &result))
        return result;
    return value > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}
