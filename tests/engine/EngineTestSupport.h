#pragma once

// Helpers for tests of the engine's error paths.

#include "ArchiveError.h"

#include <gtest/gtest.h>

#include <functional>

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
