/*
 * Creates an archive from files on disk. The sources are expanded into items and checked before
 * the output is opened. The writer then fills a temporary file, which is moved to the destination
 * only once it is finished, so a failure while writing leaves no partial archive under the final
 * name. Failures inside the try block remove the temporary file before they are reported.
 */
#include "Create.h"

#include "ArchiveError.h"
#include "DiskItems.h"
#include "EngineSetup.h"
#include "HeldFile.h"
#include "TempOutput.h"
#include "Throttle.h"
#include "Utf8.h"
#include "Writer.h"

#include <memory>
#include <optional>

namespace fs = std::filesystem;

namespace ArchiveEngine {
namespace {

bool isFile(const DiskItem& item) {
    return item.kind == DiskItem::Kind::file;
}

void requireSingleFile(const WriterSpec& spec, const std::vector<DiskItem>& items) {
    // Tests the collected items, not the sources: one folder is refused as well, because its item
    // is not a regular file.
    if (!holdsSingleFile(spec.format) || (items.size() == 1 && isFile(items.front())))
        return;
    throw ArchiveError::failed(
        std::string(label(spec.format)) +
        " compresses a single file. Choose ZIP, 7Z or TAR for several files or folders.");
}

} // namespace

int64_t outputSize(const fs::path& url) {
    std::error_code ec;
    const auto size = fs::file_size(url, ec);
    // An unreadable size counts as 0, so it cannot turn a finished archive into a failure.
    return ec ? 0 : static_cast<int64_t>(size);
}

WriteResult create(const std::vector<fs::path>& sources, const fs::path& destination, const WriterSpec& spec,
                   bool excludeJunk, const ProgressHandler& progress, std::stop_token stop,
                   const fs::path& tempFolder) {
    if (sources.empty())
        throw ArchiveError::failed("Nothing to archive.");
    const std::vector<DiskItem> items = collectItems(sources, excludeJunk, "");
    requireSingleFile(spec, items);

    WriteResult result{destination, 0, 0, 0};
    // Added up before writing, because the progress reports need the total from the start.
    for (const DiskItem& item : items) {
        if (isFile(item)) {
            ++result.files;
            result.inputBytes += item.size;
        }
    }

    const fs::path temporary = tempURL(destination, tempFolder);
    const auto buffer = std::make_unique_for_overwrite<char[]>(dataBufferSize);
    Throttle throttle(progress);
    int64_t done = 0;
    const auto onBytes = [&](size_t bytes, const std::string& rel) {
        done += static_cast<int64_t>(bytes);
        throttle.tick({done, result.inputBytes, displayName(rel)});
    };
    // Declared outside the try block so that the handler can still ask it for its output error.
    std::optional<Writer> writer;
    try {
        const HeldFile held(temporary, 0666); // known to be written until it has been moved into place
        writer.emplace(temporary, spec);
        writer->write(items, {buffer.get(), dataBufferSize}, onBytes, stop);
        writer->finish();
        // Destroys the writer, and so closes the output, before the file is moved.
        writer.reset();
        moveIntoPlace(temporary, destination);
    } catch (...) {
        // Read before the reset below destroys the writer; 0 when the writer was never built or is
        // already gone, as when the move fails.
        const int outputError = writer ? writer->outputError() : 0;
        writer.reset(); // closes the output before it goes
        removeQuietly(temporary);
        rethrowNamingFullTempFolder(temporary, outputError, "create", destination);
    }
    result.outputBytes = outputSize(destination);
    return result;
}

} // namespace ArchiveEngine
