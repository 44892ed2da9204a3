#pragma once

// For the tests of programs that link the engine (header only: the support library itself does not).

#include "HeldFile.h"
#include "PausedChild.h"

#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace testsupport {

// A writer of the new file `path` in a child process, holding it as the engine's writes hold what they
// may leave behind (HeldFile.h), stopped after its first bytes: it still runs until kill() leaves the
// file as a killed write does.
inline std::unique_ptr<PausedChild> writerInChild(const std::filesystem::path& path) {
    return std::make_unique<PausedChild>([&](const std::function<void()>& pause) {
        const int fd = ArchiveEngine::createHeld(AT_FDCWD, path.c_str(), 0600);
        if (fd >= 0 && ::write(fd, "copy", 4) == 4)
            pause();
    });
}

} // namespace testsupport
