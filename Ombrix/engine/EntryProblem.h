#pragma once

#include "ArchiveError.h"

#include <string>
#include <string_view>

namespace ArchiveEngine {

// The problem of an entry whose data is not what its header says (it ends before its declared size).
inline constexpr std::string_view damagedData = "the data is damaged.";

// A problem found in one entry, worded alike wherever it is told: the integrity test's line and the
// error of an operation that stops on it. "<entry path as shown>: <text>".
inline std::string entryProblem(std::string_view shownPath, std::string_view text) {
    return std::string(shownPath) + ": " + std::string(text);
}

// The error of reading an entry's data, with the entry named: a failure's text becomes
// entryProblem(shownPath, text). A password error stays as it is (it was told apart by libarchive's text
// alone, which an entry's name must not change), and so does a cancellation.
inline ArchiveError namingEntry(const ArchiveError& error, std::string_view shownPath) {
    if (error.kind() != ArchiveError::Case::failed)
        return error;
    return ArchiveError::failed(entryProblem(shownPath, error.message()));
}

} // namespace ArchiveEngine
