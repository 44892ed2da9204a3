/*
 * Makes a named pipe and starts a thread that waits out the patience, then tries about every 50 ms
 * to open the pipe for writing, until asked to stop. A successful open frees a blocked reader and
 * sets readerWasBlocked_. The destructor ends that thread before it removes the pipe.
 */
#include "UnwrittenPipe.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Sleeps `span`, or less when `stop` is requested meanwhile; false then.
bool sleepUnlessStopped(std::chrono::milliseconds span, std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // The predicate stays false, so a spurious wake does not end the wait; only the time or a stop
    // request does.
    wake.wait_for(lock, stop, span, [] { return false; });
    return !stop.stop_requested();
}

} // namespace

UnwrittenPipe::UnwrittenPipe(std::filesystem::path path, std::chrono::milliseconds patience)
    : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0644) != 0)
        throw std::runtime_error("mkfifo failed: " + path_.string());
    watchdog_ = std::jthread([this, patience](std::stop_token stop) {
        if (!sleepUnlessStopped(patience, stop))
            return;
        do
            letBlockedReadersGo();
        while (sleepUnlessStopped(std::chrono::milliseconds(50), stop));
    });
}

void UnwrittenPipe::letBlockedReadersGo() {
    // Opening for writing without blocking succeeds only while a reader waits.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        readerWasBlocked_ = true;
        ::close(fd);
    }
}

UnwrittenPipe::~UnwrittenPipe() {
    watchdog_.request_stop();
    watchdog_.join();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

} // namespace testsupport
