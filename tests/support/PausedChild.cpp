/*
 * Forks a child to run the work and blocks the parent on a pipe until the child writes one byte
 * from its pause or exits; killing the child also reaps it.
 */
#include "PausedChild.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

PausedChild::PausedChild(const Work& work) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(pipeFds[0]);
        const auto pause = [signal = pipeFds[1]] {
            [[maybe_unused]] const ssize_t written = ::write(signal, "p", 1);
            for (;;)
                ::pause();
        };
        try {
            work(pause);
        } catch (...) {
        }
        ::_exit(1); // ended without pausing: the closed pipe tells the test
    }
    ::close(pipeFds[1]);
    char signal = 0;
    ssize_t got;
    do {
        got = ::read(pipeFds[0], &signal, 1);
    } while (got < 0 && errno == EINTR);
    // End of file gives 0: the child ended without pausing.
    paused_ = pid_ > 0 && got == 1;
    ::close(pipeFds[0]);
}

PausedChild::~PausedChild() {
    kill();
}

void PausedChild::kill() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // Makes a second call, such as the destructor's, do nothing instead of signalling a pid the
    // system may have reused.
    pid_ = -1;
}

} // namespace testsupport
