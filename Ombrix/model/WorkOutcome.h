#pragma once

#include <exception>
#include <optional>

// What a work run off the main thread ended with: its value or the exception it threw, brought back to
// the main thread. Exceptions never cross QtConcurrent (it would wrap them).
template <typename T> struct WorkOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};
