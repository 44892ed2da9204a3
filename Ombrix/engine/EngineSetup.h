#pragma once

#include <cstddef>

namespace ArchiveEngine {

// Size of the one data buffer an operation allocates and reuses for every entry.
inline constexpr size_t dataBufferSize = 1 << 20;

// Sets the C library's character-type locale to UTF-8 once per process (thread-safe).
void localeOnce();

// Makes the C library read the local time zone once instead of at every date conversion, by setting TZ
// to ":/etc/localtime" when it is unset; dates stay in the same local time. Call first thing in a
// program's main, before any thread starts: changing the environment is not thread-safe.
void readLocalTimeZoneOnce();

} // namespace ArchiveEngine
