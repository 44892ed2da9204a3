#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace testsupport {

// A named pipe that nobody writes to: opening it for reading blocks until somebody does. For tests of
// code that must refuse such a file without opening it. So that such a test fails instead of hanging
// when the code does open it, a watchdog opens the pipe for writing once `patience` has passed (and
// again every moment after, until the pipe goes), which lets a blocked reader go on to an empty end.
class UnwrittenPipe {
public:
    explicit UnwrittenPipe(std::filesystem::path path,
                           std::chrono::milliseconds patience = std::chrono::seconds(5));
    ~UnwrittenPipe(); // stops the watchdog and removes the pipe
    UnwrittenPipe(const UnwrittenPipe&) = delete;
    UnwrittenPipe& operator=(const UnwrittenPipe&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Whether somebody was blocked opening the pipe when the watchdog came.
    bool readerWasBlocked() const { return readerWasBlocked_; }
    // Lets whoever is blocked opening the pipe for reading go on, as the watchdog does. Any thread.
    void letBlockedReadersGo();

private:
    std::filesystem::path path_;
    std::atomic<bool> readerWasBlocked_{false};
    std::jthread watchdog_;
};

} // namespace testsupport
