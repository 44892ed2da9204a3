// Feeds arbitrary bytes to the ZIP central-directory scan as a whole file. The scan must never crash,
// read out of bounds or allocate beyond its bound; its answer is not checked.
#include "MemoryInputFile.h"
#include "ZipCentralDirectory.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)zipCompressedSizes(memoryFileHolding(data, size));
    return 0;
}
