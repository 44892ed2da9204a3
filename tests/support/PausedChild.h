#pragma once

#include <functional>
#include <sys/types.h>

namespace testsupport {

// A child process that does some work and stops in the middle of it, for tests of what a process
// leaves behind when it is killed and of what another process may touch while it still runs. The child
// runs `work`, which calls the `pause` it is given where the test wants the child to stop: the
// constructor returns once the child has reached it, and the child then waits there until it is killed.
// The child has only the thread that forked it: `work` sticks to system calls and the engine.
class PausedChild {
public:
    using Work = std::function<void(const std::function<void()>& pause)>;

    explicit PausedChild(const Work& work);
    ~PausedChild(); // kills the child when it still runs
    PausedChild(const PausedChild&) = delete;
    PausedChild& operator=(const PausedChild&) = delete;

    // Whether the child reached its pause (false when `work` threw or ended without pausing).
    bool paused() const { return paused_; }
    // Ends the child as `kill -9` does and waits for its end.
    void kill();

private:
    pid_t pid_ = -1;
    bool paused_ = false;
};

} // namespace testsupport
