// Feeds arbitrary bytes, as a whole file, to the preview plug-in's readers: the ZIP directory reader,
// record by record to the end, and the whole read of a listing (ZIP directory or libarchive, the
// collector's path rules, the sort). Nothing may crash, read out of bounds, leak, or spend time or
// memory out of proportion to the input; the answers are not checked.
#include "MemoryInputFile.h"
#include "PeekHeader.h"
#include "PeekListing.h"
#include "PeekZipDirectory.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <cstddef>
#include <cstdint>

// The preview caps the address space of its read, so that a header that declares hundreds of megabytes
// fails its allocation; under AddressSanitizer, which maps terabytes up front, that cap is left out.
// The same bound here, allocation by allocation: one larger than the cap fails as it would in the
// preview host, and libarchive reports it. The run's own memory limits catch a read that passes it.
// Read before anything is constructed, hence a literal.
static_assert(2 * PeekReadBudget{}.memoryBytes == qint64(224) << 20, "the cap below follows the budget");
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=224";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = QString::fromStdString(memoryFileHolding(data, size));
    (void)PeekZipDirectory::read(path, [](const PeekHeader&) { return true; });
    // A smaller budget than a preview's keeps each input quick; the code paths are the same.
    const PeekReadBudget budget{.decompressedBytes = qint64(64) << 20, .time = std::chrono::seconds(2)};
    (void)PeekListing::read(QUrl::fromLocalFile(path), budget);
    return 0;
}
