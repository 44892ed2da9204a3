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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = QString::fromStdString(memoryFileHolding(data, size));
    (void)PeekZipDirectory::read(path, [](const PeekHeader&) { return true; });
    // A smaller budget than a preview's keeps each input quick; the code paths are the same.
    const PeekReadBudget budget{.decompressedBytes = qint64(64) << 20, .time = std::chrono::seconds(2)};
    (void)PeekListing::read(QUrl::fromLocalFile(path), budget);
    return 0;
}
