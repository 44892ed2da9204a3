#pragma once

// Helpers for tests of the engine's error paths.

#include "ArchiveError.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Shows an ArchiveError in a failed expectation by its text instead of its bytes.
inline void PrintTo(const ArchiveError& error, std::ostream* out) {
    *out << "ArchiveError(" << error.what() << ")";
}

// The ArchiveError a step throws; fails the calling test when it throws none.
inline ArchiveError errorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const ArchiveError& error) {
        return error;
    }
    ADD_FAILURE() << "no ArchiveError thrown";
    return ArchiveError::failed("<none>");
}
