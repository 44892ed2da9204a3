/*
 * Edits a ZIP in three passes that run strictly in order. The first reads the source through
 * libarchive and its raw layout side by side, pairing the two by position and asking the edit
 * callback about each entry, and gathers the answers in a plan. The second writes any additions to
 * a spool ZIP beside the output, and the third copies the kept entries and the spool into the
 * output. Kept entries are held as indices into the layout, so the plan carries that layout along
 * with them. One data buffer serves all three passes in turn, and the last two add to one running
 * byte count for progress.
 */
#include "ZipCopyEdit.h"

#include "ArchiveError.h"
#include "EngineSetup.h"
#include "EntryFields.h"
#include "EntryProblem.h"
#include "PathRules.h"
#include "Reader.h"
#include "StoredNames.h"
#include "TempOutput.h"
#include "Throttle.h"
#include "Utf8.h"
#include "Writer.h"
#include "ZipEntryCopy.h"
#include "ZipEntryLayout.h"

#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace ArchiveEngine {
namespace {

// What the copy does, found before anything is written.
struct CopyPlan {
    ZipLayout layout;
    // Filled in reading order, so the indices ascend; the progress label's binary search relies on
    // this.
    std::vector<KeptZipEntry> kept;
    // Parallel to `kept`: both are pushed together, so one position serves both.
    std::vector<std::string> keptPaths; // the path of each kept entry, for progress
    std::vector<std::string> keptFolders;
    int files = 0;
};

std::string pathOf(std::string_view stored) {
    return normalize(composedName(stored));
}

// The encrypted entry with the least data, whose decoding proves a password quickest.
std::optional<size_t> smallestEncrypted(const ZipLayout& layout) {
    // The strict comparison keeps the first of equals: with encrypted sizes 900, 40 and 40 the
    // result is index 1. It stays empty when nothing is encrypted.
    std::optional<size_t> smallest;
    for (size_t index = 0; index < layout.entries.size(); ++index) {
        const ZipStoredEntry& entry = layout.entries[index];
        if (entry.isEncrypted() &&
            (!smallest || entry.compressedSize < layout.entries[*smallest].compressedSize))
            smallest = index;
    }
    return smallest;
}

// Whether libarchive read the entry the layout has at that place: the same path, encrypted alike, and
// for a file the same size.
bool agrees(archive_entry* entry, const ZipStoredEntry& stored) {
    // Both names go through the same composing and normalising, so a mere difference of form
    // doesn't count as a disagreement.
    if (pathOf(entryPathText(entry)) != pathOf(stored.name()) ||
        (archive_entry_is_data_encrypted(entry) == 1) != stored.isEncrypted())
        return false;
    // Folders, links and files whose size libarchive hasn't set pass without a size check.
    const bool sized = entryFileType(entry) == entryTypeRegular && archive_entry_size_is_set(entry);
    return !sized || static_cast<uint64_t>(archive_entry_size(entry)) == stored.uncompressedSize;
}

// Decodes the current entry's data, to nowhere: a wrong password fails here.
void proveWith(Reader& reader, const std::string& path, std::span<char> buffer, std::stop_token stop) {
    try {
        reader.readData(buffer, [](const char*, size_t) {}, stop);
    } catch (const ArchiveError& error) {
        throw namingEntry(error, displayName(path));
    }
}

// Reads the source with libarchive, entry by entry against its layout, and settles each entry's fate;
// nothing when the two readings differ anywhere.
std::optional<CopyPlan> planCopy(const fs::path& source, const std::optional<std::string>& password,
                                 const ZipEntryEdit& edit, std::span<char> buffer, std::stop_token stop) {
    std::optional<ZipLayout> layout = zipLayout(source);
    if (!layout)
        return std::nullopt;
    // Taken while the layout is still in place; it is moved into the plan only after the loop,
    // which needs it throughout.
    const std::optional<size_t> proving = smallestEncrypted(*layout);
    Reader reader(source, password);
    reader.keepStoredNames();
    CopyPlan plan;
    size_t index = 0;
    for (; archive_entry* entry = reader.next(); ++index) {
        if (stop.stop_requested())
            throw ArchiveError::cancelled();
        // The bounds test must come first, since `agrees` indexes the layout at this position.
        if (index >= layout->entries.size() || !reader.isZip() || reader.parts().size() != 1 ||
            !agrees(entry, layout->entries[index]))
            return std::nullopt;
        const std::string stored(layout->entries[index].name());
        const bool isFolder = entryFileType(entry) == entryTypeDirectory;
        if (const std::optional<ZipEntryPlace> place = edit(stored, isFolder)) {
            plan.kept.push_back({index, place->newName});
            plan.keptPaths.push_back(place->path);
            if (isFolder)
                plan.keptFolders.push_back(place->path);
            else if (entryFileType(entry) == entryTypeRegular)
                ++plan.files;
        }
        // An empty `proving` equals no index, so a source without encrypted entries has all its
        // data skipped. The proof runs even when the edit drops that entry.
        if (index == proving)
            proveWith(reader, pathOf(stored), buffer, stop);
        else
            reader.skip(stop);
    }
    // Catches a layout with more entries than libarchive gave, and checks the format for an
    // archive whose loop body never ran.
    if (index != layout->entries.size() || !reader.isZip())
        return std::nullopt;
    reader.close();
    plan.layout = std::move(*layout);
    return plan;
}

// Writes the additions into their own ZIP; returns the regular files added.
int writeAdditions(const fs::path& file, const WriterSpec& spec, const Additions& additions,
                   const std::vector<std::string>& keptFolders, std::span<char> buffer,
                   const Writer::ByteHandler& onBytes, std::stop_token stop) {
    AddedEntries added;
    for (const std::string& folder : keptFolders)
        added.noteFolder(folder);
    // Declared outside the `try` so that the handler can still ask it for the system's error.
    Writer writer(file, spec);
    try {
        const int files = added.write(writer, additions, buffer, onBytes, stop);
        writer.finish();
        return files;
    } catch (const ArchiveError&) {
        // A full temporary folder is told as such by the caller, from the system's error.
        if (const int error = writer.outputError(); error == ENOSPC || error == EDQUOT)
            throw fs::filesystem_error("Write failed", file, std::error_code(error, std::generic_category()));
        throw;
    }
}

// Removes a file when it goes out of scope.
struct RemovedAtEnd {
    fs::path path;
    ~RemovedAtEnd() { removeQuietly(path); }
};

} // namespace

std::optional<int> editZipByCopy(const fs::path& source, const fs::path& output, const WriterSpec& spec,
                                 const std::optional<std::string>& password, const ZipEntryEdit& edit,
                                 const Additions& additions, int64_t total, const ProgressHandler& progress,
                                 std::stop_token stop) {
    const auto buffer = std::make_unique_for_overwrite<char[]>(dataBufferSize);
    const std::span<char> chunk{buffer.get(), dataBufferSize};
    const std::optional<CopyPlan> plan = planCopy(source, password, edit, chunk, stop);
    if (!plan)
        return std::nullopt;
    Throttle throttle(progress);
    int64_t done = 0;
    int files = plan->files;
    // Lives to the end of the function, so the spool outlasts the copy that reads it and is
    // removed on a throw too.
    std::optional<RemovedAtEnd> spool;
    if (!additions.items.empty() || !additions.newFolders.empty()) {
        // `emplace` copies from a temporary whose destructor also removes this path, so the spool
        // must be written only after this statement.
        spool.emplace(RemovedAtEnd{fs::path(output) += ".added"});
        files += writeAdditions(
            spool->path, spec, additions, plan->keptFolders, chunk,
            [&](size_t bytes, const std::string& rel) {
                done += static_cast<int64_t>(bytes);
                throttle.tick({done, total, displayName(rel)});
            },
            stop);
    }
    const auto labelAt = [&](uint64_t reached) {
        const auto after = std::upper_bound(plan->kept.begin(), plan->kept.end(), reached,
                                            [&](uint64_t offset, const KeptZipEntry& kept) {
                                                // Finds the first kept entry whose header lies at or
                                                // beyond `reached`; the one before it is being
                                                // copied or has just ended. With headers at 0, 100
                                                // and 250, reaching 100 still names the first entry
                                                // and 101 names the second.
                                                return offset <= plan->layout.entries[kept.index].headerOffset;
                                            });
        // Nothing precedes the first kept header, so the label is empty there.
        return after == plan->kept.begin() ? std::string()
                                           : displayName(plan->keptPaths[static_cast<size_t>(
                                                 std::prev(after) - plan->kept.begin())]);
    };
    writeCopiedZip(
        source, plan->layout, plan->kept, spool ? std::optional(spool->path) : std::nullopt, output, chunk,
        [&](uint64_t bytes, uint64_t reached) {
            done += static_cast<int64_t>(bytes);
            throttle.tick({done, total, labelAt(reached)});
        },
        stop);
    return files;
}

} // namespace ArchiveEngine
