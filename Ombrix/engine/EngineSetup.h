#pragma once

#include <cstddef>

namespace ArchiveEngine {

// Size of the one data buffer an operation allocates and reuses for every entry.
inline constexpr size_t dataBufferSize = 1 << 20;

// Sets the C library's character-type locale to UTF-8 once per process (thread-safe).
void localeOnce();

} // namespace ArchiveEngine
