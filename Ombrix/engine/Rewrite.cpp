#include "Rewrite.h"

#include "ArchiveError.h"
#include "Create.h"
#include "DiskItems.h"
#include "EditRules.h"
#include "EntryFields.h"
#include "FileHandle.h"
#include "PathRules.h"
#include "Reader.h"
#include "TempOutput.h"
#include "Throttle.h"
#include "Writer.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <set>
#include <span>

namespace fs = std::filesystem;

namespace ArchiveEngine {
namespace {

// The spool file of an operation: its temporary output's name with the extension "spool" appended.
fs::path spoolURL(const fs::path& temporary) {
    return fs::path(temporary) += ".spool";
}

Date now() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

std::vector<std::string> normalizedDeletes(const std::vector<std::string>& deletes) {
    std::vector<std::string> out;
    for (const std::string& path : deletes)
        if (std::string normalized = normalize(path); !normalized.empty())
            out.push_back(std::move(normalized));
    return out;
}

// The working state of one rewrite, from the moment its reader and writer are open.
class Rewriter {
public:
    Rewriter(const fs::path& source, const fs::path& temporary, const WriterSpec& spec,
             const std::optional<std::string>& password, int64_t total, const ProgressHandler& progress,
             std::stop_token stop)
        : source_(source), spool_(spoolURL(temporary)), total_(total), stop_(stop), throttle_(progress),
          buffer_(std::make_unique_for_overwrite<char[]>(dataBufferSize)), reader_(source, password),
          writer_(temporary, spec) {}

    int files() const { return files_; }

    void copyEntries(const std::vector<std::string>& deletes, const RenameTable& renames,
                     const std::set<std::string>& addedPaths);
    void writeNewFolders(const std::vector<std::string>& folders);
    void writeAncestors(const std::string& prefix);
    void writeAdded(const std::vector<DiskItem>& items);
    void finish() {
        writer_.finish();
        reader_.close();
    }

private:
    void copyEntry(archive_entry* entry, const std::string& newPath);
    void writeFolderOnce(const std::string& path, unsigned permission, std::optional<Date> modified);
    void streamFile(archive_entry* entry, const std::string& newPath, unsigned permission,
                    std::optional<Date> modified);
    void spoolFile(const std::string& newPath, unsigned permission);
    std::span<char> buffer() { return {buffer_.get(), dataBufferSize}; }

    fs::path source_;
    fs::path spool_;
    int64_t total_;
    std::stop_token stop_;
    Throttle throttle_;
    std::unique_ptr<char[]> buffer_;
    Reader reader_;
    Writer writer_;
    std::set<std::string> writtenFolders_;
    int files_ = 0;
};

void Rewriter::copyEntries(const std::vector<std::string>& deletes, const RenameTable& renames,
                           const std::set<std::string>& addedPaths) {
    while (archive_entry* entry = reader_.next()) {
        if (stop_.stop_requested())
            throw ArchiveError::cancelled();
        const std::string path = reader_.isRaw() ? rawEntryName(source_) : normalize(entryPathText(entry));
        if (path.empty() || isDeleted(path, deletes)) {
            reader_.skip();
            continue;
        }
        const std::string newPath = applyRename(path, renames);
        const bool isFolder =
            !reader_.isRaw() && (archive_entry_filetype(entry) & entryTypeMask) == entryTypeDirectory;
        if (!isFolder && addedPaths.contains(newPath)) { // the added item takes its place
            reader_.skip();
            continue;
        }
        copyEntry(entry, newPath);
    }
}

void Rewriter::copyEntry(archive_entry* entry, const std::string& newPath) {
    const bool raw = reader_.isRaw();
    const unsigned type = raw ? entryTypeRegular : (archive_entry_filetype(entry) & entryTypeMask);
    const std::optional<Date> modified = reader_.modified(entry);
    const unsigned permission = raw ? 0644 : archive_entry_perm(entry);
    throttle_.tick({reader_.compressedBytesConsumed(), total_, newPath});

    switch (type) {
    case entryTypeDirectory:
        writeFolderOnce(newPath, permission == 0 ? 0755 : permission, modified);
        reader_.skip();
        break;
    case entryTypeSymlink:
        if (const auto target = Reader::symlinkTarget(entry))
            writer_.addSymlink(newPath, *target, modified);
        reader_.skip();
        break;
    case entryTypeRegular: {
        const unsigned filePermission = permission == 0 ? 0644 : permission;
        // Streaming needs the size up front; the single-stream formats and raw sources go through a spool
        // file.
        if (holdsSingleFile(writer_.spec().format) || raw || !archive_entry_size_is_set(entry))
            spoolFile(newPath, filePermission);
        else
            streamFile(entry, newPath, filePermission, modified);
        ++files_;
        break;
    }
    default: // devices, pipes, sockets
        reader_.skip();
        break;
    }
}

void Rewriter::writeFolderOnce(const std::string& path, unsigned permission, std::optional<Date> modified) {
    if (writtenFolders_.insert(path).second)
        writer_.addDirectory(path, permission, modified);
}

void Rewriter::streamFile(archive_entry* entry, const std::string& newPath, unsigned permission,
                          std::optional<Date> modified) {
    writer_.writeFileHeader(newPath, permission, archive_entry_size(entry), modified);
    reader_.readData(
        buffer(),
        [&](const char* data, size_t size) {
            writer_.writeData(data, size);
            throttle_.tick({reader_.compressedBytesConsumed(), total_, newPath});
        },
        stop_);
    writer_.finishEntry();
}

void Rewriter::spoolFile(const std::string& newPath, unsigned permission) {
    FileHandle out = createForWriting(spool_);
    reader_.readData(
        buffer(),
        [&](const char* data, size_t size) {
            out.write({data, size});
        },
        stop_);
    out.close();
    // Size and date now come from the spool file: the entry carries the time of the rewrite.
    writer_.addFile(newPath, spool_, buffer(), permission, {}, stop_);
    removeQuietly(spool_);
}

void Rewriter::writeNewFolders(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders)
        if (const std::string path = normalize(folder); !path.empty())
            writeFolderOnce(path, 0755, now());
}

void Rewriter::writeAncestors(const std::string& prefix) {
    for (size_t end = 0; end != std::string::npos;) {
        end = prefix.find('/', end + 1);
        writeFolderOnce(prefix.substr(0, end), 0755, now());
    }
}

void Rewriter::writeAdded(const std::vector<DiskItem>& items) {
    int64_t addedBytes = 0;
    writer_.write(
        items, buffer(),
        [&](size_t bytes, const std::string& rel) {
            addedBytes += static_cast<int64_t>(bytes);
            throttle_.tick({reader_.compressedBytesConsumed() + addedBytes, total_, rel});
        },
        stop_);
    for (const DiskItem& item : items)
        if (item.kind == DiskItem::Kind::file)
            ++files_;
}

} // namespace

WriteResult rewrite(const fs::path& source, const fs::path& destination, const WriterSpec& spec,
                    const std::optional<std::string>& password, const RewriteEdits& edits,
                    const ProgressHandler& progress, std::stop_token stop, const fs::path& tempFolder) {
    const std::vector<std::string> deletes = normalizedDeletes(edits.deletes);
    const RenameTable renames = normalizedRenames(edits.renames);
    const std::string prefix = normalize(edits.addPrefix);
    const std::vector<DiskItem> added = collectItems(edits.adds, edits.excludeJunk, prefix);
    if (!added.empty() && holdsSingleFile(spec.format))
        throw ArchiveError::failed(std::string(label(spec.format)) + " can hold only one file.");

    std::set<std::string> addedPaths;
    int64_t total = outputSize(source);
    for (const DiskItem& item : added) {
        addedPaths.insert(item.rel);
        total += item.size;
    }

    const fs::path temporary = tempURL(destination, tempFolder);
    int files = 0;
    std::optional<Rewriter> rewriter;
    try {
        rewriter.emplace(source, temporary, spec, password, total, progress, stop);
        rewriter->copyEntries(deletes, renames, addedPaths);
        rewriter->writeNewFolders(edits.newFolders);
        if (!added.empty() && !prefix.empty())
            rewriter->writeAncestors(prefix);
        rewriter->writeAdded(added);
        rewriter->finish();
        files = rewriter->files();
        rewriter.reset();
        moveIntoPlace(temporary, destination);
    } catch (...) {
        rewriter.reset(); // closes the reader and drops the writer before their files go
        removeQuietly(temporary);
        removeQuietly(spoolURL(temporary));
        throw;
    }
    return {destination, files, total, outputSize(destination)};
}

} // namespace ArchiveEngine
