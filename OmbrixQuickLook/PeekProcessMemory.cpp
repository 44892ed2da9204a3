/*
 * Opens statm once and rereads it from offset 0 on each look, turning its first two page counts
 * into bytes; a failed open, read or parse yields zeros for both.
 */
#include "PeekProcessMemory.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

PeekProcessMemory::PeekProcessMemory() : fd_(::open("/proc/self/statm", O_RDONLY | O_CLOEXEC)) {}

PeekProcessMemory::~PeekProcessMemory() {
    if (fd_ >= 0)
        ::close(fd_);
}

PeekProcessMemory::Usage PeekProcessMemory::now() const {
    char text[128];
    // One byte of the buffer is held back for the terminator that sscanf needs.
    const ssize_t length = fd_ >= 0 ? ::pread(fd_, text, sizeof text - 1, 0) : -1;
    if (length <= 0)
        return {};
    text[length] = '\0';
    long long sizePages = 0;
    long long residentPages = 0;
    if (std::sscanf(text, "%lld %lld", &sizePages, &residentPages) != 2)
        return {};
    const qint64 pageSize = ::sysconf(_SC_PAGESIZE);
    return {.addressSpaceBytes = sizePages * pageSize, .residentBytes = residentPages * pageSize};
}
