// Feeds arbitrary bytes to the ZIP central-directory scan as a whole file. The scan must never crash,
// read out of bounds or allocate beyond its bound; its answer is not checked.
#include "ZipCentralDirectory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// One in-memory file for the whole run, reached through its /proc path like any file on disk.
int memoryFile() {
    static const int fd = [] {
        const int created = ::memfd_create("fuzz-zip", MFD_CLOEXEC);
        if (created < 0)
            std::abort();
        return created;
    }();
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = memoryFile();
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    (void)zipCompressedSizes(path);
    return 0;
}
