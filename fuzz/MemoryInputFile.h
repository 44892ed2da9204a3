#pragma once

// One in-memory file for the whole run, reached through its /proc path like any file on disk: each
// input replaces its contents.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

// Makes the file hold exactly `data` and returns its path (the same for every input).
inline const std::string& memoryFileHolding(const uint8_t* data, size_t size) {
    static const int fd = [] {
        const int created = ::memfd_create("fuzz-input", MFD_CLOEXEC);
        if (created < 0)
            std::abort();
        return created;
    }();
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    return path;
}
