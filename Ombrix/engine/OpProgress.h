#pragma once

#include <cstdint>
#include <functional>
#include <string>

// One progress report of a running operation.
struct OpProgress {
    int64_t done = 0;  // bytes done so far (reading: compressed bytes consumed)
    int64_t total = 0; // bytes expected in all (reading: size of all parts of the archive)
    std::string label; // the entry being worked on, or a status text such as "Reading…"

    bool operator==(const OpProgress&) const = default;
};

// The caller's progress callback; called synchronously on the operation's thread. May be empty.
using ProgressHandler = std::function<void(const OpProgress&)>;
