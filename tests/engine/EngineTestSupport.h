#pragma once

// Helpers for tests of the engine's error paths.

#include "ArchiveError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <ostream>
#include <thread>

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

// Runs `operation` on a thread of its own and waits at most `deadline` for it to end; what it throws is
// rethrown. An operation still running then cannot be stopped (a hang is what the caller looks for), so
// the test program ends there, failed, instead of hanging its suite.
inline void endsWithin(std::chrono::seconds deadline, std::function<void()> operation) {
    std::packaged_task<void()> task(std::move(operation));
    std::future<void> ended = task.get_future();
    std::thread(std::move(task)).detach();
    if (ended.wait_for(deadline) == std::future_status::timeout) {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "%s.%s: still running after %lld s\n", test->test_suite_name(), test->name(),
                     static_cast<long long>(deadline.count()));
        std::_Exit(1);
    }
    ended.get();
}
