#pragma once

#include "ArchiveError.h"

#include <string>
#include <string_view>

namespace ArchiveEngine {

// How a failure or warning met in one entry reads: the entry's path as shown, ": ", then the text
// ("src/sub/numbers.txt: ZIP decompression failed (-3)").
inline std::string entryFailureText(std::string_view path, std::string_view text) {
    std::string line;
    line.reserve(path.size() + 2 + text.size());
    line.append(path).append(": ").append(text);
    return line;
}

// `error` naming the entry at `path` when it is a failure. A password request or a cancellation is
// returned unchanged: it was told apart on the library's own text, before any path was added, so an
// entry named "password.txt" never turns damage into a password request.
inline ArchiveError namingEntry(const ArchiveError& error, std::string_view path) {
    if (error.kind() != ArchiveError::Case::failed)
        return error;
    return ArchiveError::failed(entryFailureText(path, error.message()));
}

} // namespace ArchiveEngine
