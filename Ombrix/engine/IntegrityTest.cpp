#include "IntegrityTest.h"

#include "ArchiveError.h"
#include "ArchiveNaming.h"
#include "EngineSetup.h"
#include "EntryFields.h"
#include "EntryProblem.h"
#include "MultiPart.h"
#include "PathRules.h"
#include "Reader.h"
#include "Throttle.h"
#include "Utf8.h"

#include <memory>

namespace ArchiveEngine {

namespace {

// Lines collected before the test gives up; the line that finds the list this full is still added.
constexpr size_t maxErrorLines = 200;

// Adds "label: text" to the errors; false when the test is to stop because the list was already full.
bool addLine(TestResult& result, const std::string& label, const std::string& text) {
    const bool full = result.errors.size() >= maxErrorLines;
    result.errors.push_back(entryProblem(label, text));
    return !full;
}

// Reads the stream past the last entry so that its trailer is verified; damage found there is a
// structure line.
void finishStream(Reader& reader, TestResult& result, std::stop_token stop) {
    try {
        reader.finish(std::move(stop));
    } catch (const ArchiveError& error) {
        if (error.kind() != ArchiveError::Case::failed)
            throw;
        result.errors.push_back("Archive structure: " + error.message());
    }
}

} // namespace

TestResult test(const std::filesystem::path& url, const std::optional<std::string>& password,
                const ProgressHandler& progress, std::stop_token stop) {
    Reader reader(url, password, true);
    const int64_t total = MultiPart::totalSize(reader.parts());
    const auto buffer = std::make_unique_for_overwrite<char[]>(dataBufferSize);
    Throttle throttle(progress);
    OpProgress report{0, total, {}};
    TestResult result;
    for (;;) {
        archive_entry* entry = nullptr;
        try {
            entry = reader.next();
        } catch (const ArchiveError& error) {
            if (error.kind() != ArchiveError::Case::failed)
                throw;
            result.errors.push_back("Archive structure: " + error.message());
            break;
        }
        if (!entry) {
            finishStream(reader, result, stop);
            break;
        }
        const bool raw = reader.isRaw();
        report.label = displayName(raw ? rawEntryName(url) : normalize(entryPathText(entry)));
        if (const auto& warning = reader.headerWarning(); warning && !addLine(result, report.label, *warning))
            break;
        // A hard link that holds no data of its own is tested with the entry whose data it names.
        if (!raw && (entryFileType(entry) != entryTypeRegular || linkOnlyTarget(entry))) {
            reader.skip();
            continue;
        }
        const bool encrypted = archive_entry_is_encrypted(entry) == 1;
        try {
            reader.readData(
                {buffer.get(), dataBufferSize},
                [&](const char*, size_t size) {
                    result.bytes += static_cast<int64_t>(size);
                    report.done = reader.compressedBytesConsumed();
                    throttle.tick(report);
                },
                stop);
            ++result.files;
            result.encryptedFiles += encrypted ? 1 : 0;
        } catch (const ArchiveError& error) {
            if (error.kind() != ArchiveError::Case::failed)
                throw;
            result.encryptedFailures += encrypted ? 1 : 0;
            if (!addLine(result, report.label, error.message()))
                break;
        }
    }
    reader.close();
    return result;
}

} // namespace ArchiveEngine
