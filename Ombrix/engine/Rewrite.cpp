#include "Rewrite.h"

#include "AddedEntries.h"
#include "ArchiveError.h"
#include "ArchiveNaming.h"
#include "Create.h"
#include "DiskItems.h"
#include "EditRules.h"
#include "EngineSetup.h"
#include "EntryFields.h"
#include "EntryProblem.h"
#include "FieldLimits.h"
#include "FileHandle.h"
#include "FileIdentity.h"
#include "HeldFile.h"
#include "PathRules.h"
#include "Reader.h"
#include "StoredNames.h"
#include "TempOutput.h"
#include "Throttle.h"
#include "Utf8.h"
#include "WriteProtection.h"
#include "Writer.h"
#include "ZipCopyEdit.h"
#include "ZipCentralDirectory.h"
#include "ZipComments.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <map>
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

std::vector<std::string> normalizedDeletes(const std::vector<std::string>& deletes) {
    std::vector<std::string> out;
    for (const std::string& path : deletes)
        if (std::string normalized = normalize(path); !normalized.empty())
            out.push_back(std::move(normalized));
    return out;
}

// The normalised edits applied while the source entries are copied.
struct CopyRules {
    std::vector<std::string> deletes;
    RenameTable renames;
    std::set<std::string> addedPaths;
    std::set<std::string> addedFiles; // the added items that are no folders
    bool keepCompression;
};

// Only the tar formats keep hard links (the others need the linked data in every link's entry), and
// devices, pipes and sockets.
bool isTarFormat(OutFormat format) {
    return format == OutFormat::tar || format == OutFormat::tarGz || format == OutFormat::tarBz2 ||
           format == OutFormat::tarXz;
}

// The key an entry's stored name is matched by: its normalised path in composed form. The paths an
// edit names come from a listing, which shows a pax TAR's names and a ZIP's UTF-8 names composed and
// others as stored, while the copy reads every name as stored.
std::string matchKey(std::string_view stored) {
    return normalize(composedName(stored));
}

// The rules with every path they match by in composed form (matchKey).
CopyRules composedRules(CopyRules rules) {
    for (std::string& path : rules.deletes)
        path = composedName(path);
    for (auto& [from, to] : rules.renames)
        from = composedName(from);
    std::set<std::string> added;
    for (const std::string& path : rules.addedPaths)
        added.insert(composedName(path));
    rules.addedPaths = std::move(added);
    return rules;
}

// One source entry on its way into the new archive.
struct CopiedEntry {
    archive_entry* entry; // owned by the reader, valid until its next header
    int64_t index;        // its position among the source entries
    std::string path;     // its key (matchKey) in the source
    std::string newPath;  // the key after the edits
    std::string name;     // the name written: the stored one, unless the edit renames the entry
};

// A hard link that is written as a regular file holding its target's data, once that data is found.
struct LinkToFill {
    int64_t index;      // the link's position among the source entries
    std::string target; // the key of the entry holding the data
    std::string newPath;
    std::string name;
};

// The spool files of hard-link targets, one per target ("<spool>.<n>"); all removed on destruction.
class TargetSpools {
public:
    explicit TargetSpools(fs::path base) : base_(std::move(base)) {}
    ~TargetSpools() {
        for (const auto& [target, file] : files_)
            removeQuietly(file);
    }
    TargetSpools(const TargetSpools&) = delete;
    TargetSpools& operator=(const TargetSpools&) = delete;

    // The spool file of `target`, created empty when the target has none yet.
    const fs::path& fileFor(const std::string& target) {
        auto [it, added] = files_.try_emplace(target);
        if (added) {
            it->second = fs::path(base_) += "." + std::to_string(created_++);
            createForWriting(it->second).close();
        }
        return it->second;
    }
    void drop(const std::string& target) {
        if (const auto it = files_.find(target); it != files_.end()) {
            removeQuietly(it->second);
            files_.erase(it);
        }
    }

private:
    fs::path base_;
    std::map<std::string, fs::path> files_;
    int created_ = 0;
};

// The working state of one rewrite, from the moment its reader and writer are open.
class Rewriter {
public:
    Rewriter(const fs::path& source, const fs::path& temporary, const WriterSpec& spec,
             const std::optional<std::string>& password, const CopyRules& rules, int64_t total,
             const ProgressHandler& progress, std::stop_token stop)
        : source_(source), spool_(spoolURL(temporary)), password_(password), rules_(composedRules(rules)),
          total_(total), stop_(stop), throttle_(progress),
          buffer_(std::make_unique_for_overwrite<char[]>(dataBufferSize)), reader_(source, password),
          sourceCodings_(keptCodings(spec)), writer_(temporary, spec, mixesCiphers(spec)) {
        reader_.keepStoredNames();
    }

    int files() const { return files_; }
    int outputError() const { return writer_.outputError(); }
    bool readsZip() const { return reader_.isZip(); }

    void copyEntries();
    void fillLinks();
    void writeAdditions(const Additions& additions);
    void finish() {
        writer_.finish();
        reader_.close();
    }

private:
    std::optional<std::string> noteHardlink(archive_entry* entry, const std::string& path);
    bool isKeptRootEntry(archive_entry* entry, const std::string& stored) const;
    // An edit keeps what it does not touch; a conversion writes a new archive of the same entries.
    bool keepsNamesAsStored() const { return rules_.keepCompression; }
    std::string writtenName(const std::string& stored) const;
    void copyEntry(const CopiedEntry& copied, const std::optional<std::string>& link);
    void copyRawStream(const CopiedEntry& copied);
    void copyHardlink(const CopiedEntry& copied, const std::string& target);
    void readEntryData(Reader& reader, const std::string& path, const Reader::ChunkStep& step);
    void spoolData(Reader& reader, const std::string& path, const fs::path& file);
    void writeFilledLink(const LinkToFill& link, archive_entry* entry, const fs::path& data);
    bool firstOfFolder(const std::string& path) { return added_.noteFolder(path); }
    void streamFile(const CopiedEntry& copied);
    void spoolFile(const CopiedEntry& copied);
    std::span<char> buffer() { return {buffer_.get(), dataBufferSize}; }
    std::vector<ZipEntryCoding> keptCodings(const WriterSpec& spec) const;
    bool mixesCiphers(const WriterSpec& spec) const;
    const ZipEntryCoding* sourceCoding(int64_t index) const;
    Writer::ZipMethod sourceMethod(int64_t index) const;
    Writer::ZipCipher sourceCipher(const CopiedEntry& copied) const;

    fs::path source_;
    fs::path spool_;
    std::optional<std::string> password_;
    CopyRules rules_; // in composed form
    int64_t total_;
    std::stop_token stop_;
    Throttle throttle_;
    std::unique_ptr<char[]> buffer_;
    Reader reader_;
    // Kept compression only: how every source entry is stored, in reading order.
    std::vector<ZipEntryCoding> sourceCodings_;
    Writer writer_;
    AddedEntries added_; // also knows the folders written
    // Hard links only: the data-holding entry each link entry seen so far leads to (links to links
    // resolved), and the links that get their target's data in a second pass.
    std::map<std::string, std::string> linkTargets_;
    std::vector<LinkToFill> linksToFill_;
    int files_ = 0;
};

void Rewriter::copyEntries() {
    for (int64_t index = 0; archive_entry* entry = reader_.next(); ++index) {
        if (stop_.stop_requested())
            throw ArchiveError::cancelled();
        const std::string stored = reader_.isRaw() ? rawEntryName(source_) : entryPathText(entry);
        const std::string path = reader_.isRaw() ? stored : matchKey(stored);
        // Noted before the edits apply: a link to a deleted link still leads to the data.
        const std::optional<std::string> link = reader_.isRaw() ? std::nullopt : noteHardlink(entry, path);
        if ((path.empty() && !isKeptRootEntry(entry, stored)) || isAtOrBelowAny(path, rules_.deletes)) {
            reader_.skip();
            continue;
        }
        const std::string newPath = applyRename(path, rules_.renames);
        const bool isFolder = !reader_.isRaw() && entryFileType(entry) == entryTypeDirectory;
        refuseFileOverFolder(newPath, isFolder, rules_.addedFiles);
        if (!isFolder && rules_.addedPaths.contains(newPath)) { // the added item takes its place
            reader_.skip();
            continue;
        }
        std::string name = newPath != path ? (isFolder ? newPath + "/" : newPath) : writtenName(stored);
        copyEntry({entry, index, path, newPath, std::move(name)}, link);
    }
}

// The entry of a tar's root folder ("./", as a tar of "." holds it) carries the root's owner, mode and
// times; an edit of a tar keeps it. Other formats have no such entry, and a nameless one is never written.
bool Rewriter::isKeptRootEntry(archive_entry* entry, const std::string& stored) const {
    return (stored == "." || stored == "./") && keepsNamesAsStored() && !reader_.isRaw() &&
           entryFileType(entry) == entryTypeDirectory && isTarFormat(writer_.spec().format);
}

// The name an entry the edits do not rename is written with: the stored bytes in an edit; in a
// conversion, its normalised path (no "./", slashes only), its characters still as stored.
std::string Rewriter::writtenName(const std::string& stored) const {
    if (keepsNamesAsStored() || reader_.isRaw())
        return stored;
    const std::string path = normalize(stored);
    return stored.ends_with('/') || stored.ends_with('\\') ? path + "/" : path;
}

// The data-holding entry a link-only entry leads to, or nothing for any other entry (which then holds
// the data of its own path from here on).
std::optional<std::string> Rewriter::noteHardlink(archive_entry* entry, const std::string& path) {
    const char* text = linkOnlyTarget(entry);
    if (!text) {
        if (!linkTargets_.empty())
            linkTargets_.erase(path);
        return std::nullopt;
    }
    std::string target = matchKey(text);
    if (const auto it = linkTargets_.find(target); it != linkTargets_.end())
        target = it->second;
    linkTargets_.insert_or_assign(path, target);
    return target;
}

// Every entry keeps what the output format holds of it (Writer::writeCopiedHeader); the data of a file
// is streamed when its size is known, else spooled first.
void Rewriter::copyEntry(const CopiedEntry& copied, const std::optional<std::string>& link) {
    throttle_.tick({reader_.compressedBytesConsumed(), total_, displayName(copied.newPath)});
    if (reader_.isRaw())
        return copyRawStream(copied);
    if (link) { // counted as the regular file it is once extracted
        copyHardlink(copied, *link);
        ++files_;
        return;
    }
    archive_entry* entry = copied.entry;
    switch (entryFileType(entry)) {
    case entryTypeDirectory:
        if (firstOfFolder(copied.newPath))
            writer_.writeCopiedHeader(entry, copied.name, 0);
        reader_.skip();
        break;
    case entryTypeSymlink:
        if (Reader::symlinkTarget(entry))
            writer_.writeCopiedHeader(entry, copied.name, 0);
        reader_.skip();
        break;
    case entryTypeRegular:
        writer_.setZipMethod(sourceMethod(copied.index));
        writer_.setZipCipher(sourceCipher(copied));
        // Streaming needs the size up front; the single-stream formats go through a spool file.
        if (holdsSingleFile(writer_.spec().format) || !archive_entry_size_is_set(entry))
            spoolFile(copied);
        else
            streamFile(copied);
        ++files_;
        break;
    default: // devices, pipes, sockets: only a tar holds them
        if (isTarFormat(writer_.spec().format))
            writer_.writeCopiedHeader(entry, copied.name, 0);
        reader_.skip();
        break;
    }
}

// A single compressed file holds nothing but its data: it becomes a file named after the source, 0644,
// dated by the rewrite.
void Rewriter::copyRawStream(const CopiedEntry& copied) {
    writer_.setZipMethod(sourceMethod(copied.index));
    spoolData(reader_, copied.path, spool_);
    writer_.addFile(copied.name, spool_, buffer(), 0644u, {}, stop_);
    removeQuietly(spool_);
    ++files_;
}

namespace {

Writer::ZipCipher cipherOf(std::optional<ZipEncryption> encryption) {
    if (!encryption)
        return Writer::ZipCipher::none;
    return *encryption == ZipEncryption::aes256 ? Writer::ZipCipher::aes256 : Writer::ZipCipher::zipCrypto;
}

} // namespace

// A ZIP edited into a ZIP keeps how each copied file was stored; nothing is read for anything else.
// Read before the first entry, while the reader cannot tell its format yet: an edit keeps the format,
// so a ZIP output has a ZIP source, whose directory is read here (and used only once the reader agrees).
std::vector<ZipEntryCoding> Rewriter::keptCodings(const WriterSpec& spec) const {
    if (!rules_.keepCompression || spec.format != OutFormat::zip)
        return {};
    return zipCodingsInReadingOrder(source_).value_or(std::vector<ZipEntryCoding>{});
}

// Whether the kept files and the added ones (which follow the WriterSpec) may be encrypted in more than
// one way: always when the edit keeps how a ZIP's files are stored, as libarchive tells each file's
// encryption only once it reads the file.
bool Rewriter::mixesCiphers(const WriterSpec& spec) const {
    return rules_.keepCompression && spec.format == OutFormat::zip;
}

const ZipEntryCoding* Rewriter::sourceCoding(int64_t index) const {
    if (!reader_.isZip() || index < 0 || static_cast<size_t>(index) >= sourceCodings_.size())
        return nullptr;
    return &sourceCodings_[static_cast<size_t>(index)];
}

// How the copied file at `index` is compressed: as it was in a ZIP source when the edit keeps
// compression (stored or deflated; any other method is deflated), else as the WriterSpec asks.
Writer::ZipMethod Rewriter::sourceMethod(int64_t index) const {
    constexpr uint16_t stored = 0;
    const ZipEntryCoding* coding = sourceCoding(index);
    if (!coding)
        return Writer::ZipMethod::asSpec;
    return coding->dataMethod == stored ? Writer::ZipMethod::store : Writer::ZipMethod::deflate;
}

// How the copied file is encrypted when the edit keeps compression of a ZIP: as libarchive read it.
// A plain file stays plain; an encrypted one keeps its cipher (ZipCrypto, or AES written as AES-256)
// where the central directory agrees that it is encrypted, else takes the WriterSpec's. An encrypted
// file that the WriterSpec cannot encrypt either is refused: it would come out in plain text. Any
// other rewrite encrypts as the WriterSpec asks.
Writer::ZipCipher Rewriter::sourceCipher(const CopiedEntry& copied) const {
    if (!rules_.keepCompression || !reader_.isZip() || writer_.spec().format != OutFormat::zip)
        return Writer::ZipCipher::asSpec;
    if (archive_entry_is_data_encrypted(copied.entry) != 1)
        return Writer::ZipCipher::none;
    const ZipEntryCoding* coding = sourceCoding(copied.index);
    if (coding && coding->encryption)
        return cipherOf(coding->encryption);
    if (!writer_.spec().password || writer_.spec().password->empty())
        throw ArchiveError::failed("“" + displayName(copied.path) +
                                   "” is encrypted in a way the archive does not tell clearly, so it cannot "
                                   "be kept encrypted. Nothing was changed.");
    return Writer::ZipCipher::asSpec;
}

// A tar output keeps the link, under the target's new path, while the target stays in the archive (a
// target the archive never held stays linked too, as it came). When the target is deleted or replaced by
// an added item, or the output keeps no hard links, the link is filled with its target's data later.
// A link whose target keeps its place names it as the target is written (as stored, in an edit).
void Rewriter::copyHardlink(const CopiedEntry& copied, const std::string& target) {
    const std::string newTarget = applyRename(target, rules_.renames);
    if (isTarFormat(writer_.spec().format) && !target.empty() && !isAtOrBelowAny(target, rules_.deletes) &&
        !rules_.addedPaths.contains(newTarget)) {
        const char* stored = linkOnlyTarget(copied.entry);
        const bool unchanged = newTarget == target && stored && matchKey(stored) == target;
        writer_.writeCopiedHeader(copied.entry, copied.name, 0, unchanged ? writtenName(stored) : newTarget);
    } else {
        linksToFill_.push_back({copied.index, target, copied.newPath, copied.name});
    }
    reader_.skip();
}

// The data of a link's target streamed past the reader before the link came, so a second reader goes
// through the source again, and only when some link needs it. Every entry holding a pending target's
// data is spooled to that target's own spool file, so a link gets the latest data its path had before
// it (as extracting a tar would); each link is written from that spool when the second reader reaches
// its position, and a spool goes once its last link is written. Memory stays bounded whatever the
// sizes; a target without data in the archive leaves its links empty files.
void Rewriter::fillLinks() {
    if (linksToFill_.empty())
        return;
    std::map<std::string, size_t> awaited; // target: links still to write
    for (const LinkToFill& link : linksToFill_)
        ++awaited[link.target];
    TargetSpools spools(spool_);
    Reader reader(source_, password_);
    reader.keepStoredNames();
    auto link = linksToFill_.cbegin();
    for (int64_t index = 0; link != linksToFill_.cend(); ++index) {
        if (stop_.stop_requested())
            throw ArchiveError::cancelled();
        archive_entry* entry = reader.next();
        if (entry) {
            const std::string path = matchKey(entryPathText(entry));
            const bool holdsData = entryFileType(entry) == entryTypeRegular && !linkOnlyTarget(entry);
            if (holdsData && awaited.contains(path))
                spoolData(reader, path, spools.fileFor(path));
            else
                reader.skip();
        }
        for (; link != linksToFill_.cend() && (!entry || link->index == index); ++link) {
            writeFilledLink(*link, entry, spools.fileFor(link->target));
            if (--awaited[link->target] == 0) {
                awaited.erase(link->target);
                spools.drop(link->target);
            }
        }
    }
}

// Reads the current entry's data from `reader` through the buffer, handing every chunk to `step`. Damage
// in the data names the entry by its source `path`, as the integrity test does; what `step` throws (a
// failed write) passes unchanged. Data that ends before the size the entry declares is damage too: the
// reader hands over what there is and stops, and the writer would make up the rest as zeros.
void Rewriter::readEntryData(Reader& reader, const std::string& path, const Reader::ChunkStep& step) {
    bool inStep = false;
    int64_t delivered = 0;
    try {
        reader.readData(
            buffer(),
            [&](const char* data, size_t size) {
                inStep = true;
                step(data, size);
                inStep = false;
                delivered += static_cast<int64_t>(size);
            },
            stop_);
    } catch (const ArchiveError& error) {
        if (inStep)
            throw;
        throw namingEntry(error, displayName(path));
    }
    if (archive_entry* entry = reader.entry();
        archive_entry_size_is_set(entry) && delivered < archive_entry_size(entry))
        throw ArchiveError::failed(entryProblem(displayName(path), damagedData));
}

void Rewriter::spoolData(Reader& reader, const std::string& path, const fs::path& file) {
    FileHandle out = createForWriting(file);
    readEntryData(reader, path, [&](const char* data, size_t size) { out.write({data, size}); });
    out.close();
}

// The link keeps its own fields (`entry`, the link's own header read again); its size and data are the
// target's. Should the source end before the link's place (it changed meanwhile), the link is written
// with the data alone.
void Rewriter::writeFilledLink(const LinkToFill& link, archive_entry* entry, const fs::path& data) {
    throttle_.tick({reader_.compressedBytesConsumed(), total_, displayName(link.newPath)});
    writer_.setZipMethod(Writer::ZipMethod::asSpec);
    writer_.setZipCipher(Writer::ZipCipher::asSpec);
    if (entry)
        writer_.addCopiedFile(entry, link.name, data, buffer(), stop_);
    else
        writer_.addFile(link.name, data, buffer(), 0644u, {}, stop_);
}

void Rewriter::streamFile(const CopiedEntry& copied) {
    writer_.writeCopiedHeader(copied.entry, copied.name, archive_entry_size(copied.entry));
    const std::string shown = displayName(copied.newPath);
    readEntryData(reader_, copied.path, [&](const char* data, size_t size) {
        writer_.writeData(data, size);
        throttle_.tick({reader_.compressedBytesConsumed(), total_, shown});
    });
    writer_.finishEntry();
}

// The entry keeps its fields; only its size comes from the spool file.
void Rewriter::spoolFile(const CopiedEntry& copied) {
    spoolData(reader_, copied.path, spool_);
    writer_.addCopiedFile(copied.entry, copied.name, spool_, buffer(), stop_);
    removeQuietly(spool_);
}

// Every added file is written as the WriterSpec asks.
void Rewriter::writeAdditions(const Additions& additions) {
    int64_t addedBytes = 0;
    files_ += added_.write(
        writer_, additions, buffer(),
        [&](size_t bytes, const std::string& rel) {
            addedBytes += static_cast<int64_t>(bytes);
            throttle_.tick({reader_.compressedBytesConsumed() + addedBytes, total_, displayName(rel)});
        },
        stop_);
}

// Whether a rename's new path names a place inside the archive: not empty, not absolute, without "."
// or ".." components.
bool isPlainArchivePath(const std::string& given, const std::string& normalized) {
    if (normalized.empty() || given.starts_with('/') || given.starts_with('\\'))
        return false;
    size_t begin = 0;
    while (begin <= normalized.size()) {
        const size_t end = std::min(normalized.find('/', begin), normalized.size());
        const std::string_view component = std::string_view(normalized).substr(begin, end - begin);
        if (component == "." || component == "..")
            return false;
        begin = end + 1;
    }
    return true;
}

// The paths of the source's entries (headers only).
std::set<std::string> entryPaths(const fs::path& source, const std::optional<std::string>& password,
                                 std::stop_token stop) {
    std::set<std::string> paths;
    Reader reader(source, password);
    while (archive_entry* entry = reader.next()) {
        if (stop.stop_requested())
            throw ArchiveError::cancelled();
        paths.insert(reader.isRaw() ? rawEntryName(source) : normalize(entryPathText(entry)));
        if (reader.isRaw())
            break;
        reader.skip();
    }
    return paths;
}

// Refuses, before anything is written, a rename whose new path is no plain path inside the archive or
// falls on an entry that stays where it is (the same path, or a folder holding it): the archive would
// get two entries of one name, or entries outside its root. So is a rename that gives an entry a name
// too long for `format`.
void checkRenames(const std::map<std::string, std::string>& given, const CopyRules& rules, OutFormat format,
                  const fs::path& source, const std::optional<std::string>& password, std::stop_token stop) {
    if (given.empty())
        return;
    const auto refuse = [](const std::string& from, const std::string& to, std::string_view reason) {
        throw ArchiveError::failed("Cannot rename “" + displayName(from) + "” to “" + displayName(to) +
                                   "”: " + std::string(reason));
    };
    for (const auto& [from, to] : given)
        if (!isPlainArchivePath(to, normalize(to)))
            refuse(from, to, "the new name is not a valid path inside the archive.");
    const std::set<std::string> paths = entryPaths(source, password, stop);
    for (const auto& [from, to] : rules.renames)
        for (auto it = paths.lower_bound(from); it != paths.end() && it->starts_with(from); ++it)
            if (isAtOrBelow(*it, from))
                requireNameFits(format, applyRename(*it, rules.renames));
    for (const auto& [from, to] : given) {
        const std::string target = normalize(to);
        if (target == normalize(from))
            continue;
        for (auto it = paths.lower_bound(target); it != paths.end() && it->starts_with(target); ++it) {
            const bool stays = !isAtOrBelowAny(*it, rules.deletes) && applyRename(*it, rules.renames) == *it;
            if (isAtOrBelow(*it, target) && stays)
                refuse(from, to, "an item with that name already exists.");
        }
    }
}

// An edit (the destination is the source itself) notes the archive's identity before anything reads
// it, so that a change another program makes meanwhile is never overwritten.
std::optional<FileIdentity> editedIdentity(const fs::path& source, const fs::path& destination) {
    std::error_code ec;
    return fs::equivalent(source, destination, ec) ? FileIdentity::of(source) : std::nullopt;
}

// Where the source entry at `path` goes in the new archive; nothing when the edit leaves it out
// (deleted, or a file replaced by an added item).
std::optional<std::string> keptPath(const std::string& path, bool isFolder, const CopyRules& rules) {
    if (path.empty() || isAtOrBelowAny(path, rules.deletes))
        return std::nullopt;
    std::string newPath = applyRename(path, rules.renames);
    if (!isFolder && rules.addedPaths.contains(newPath))
        return std::nullopt;
    return newPath;
}

// Refuses, before anything is read, added items and new folders whose names `format` cannot hold.
void checkAddedNames(const std::vector<DiskItem>& added, const std::vector<std::string>& newFolders,
                     OutFormat format) {
    for (const DiskItem& item : added)
        requireNameFits(format, item.kind == DiskItem::Kind::dir ? item.rel + "/" : item.rel);
    for (const std::string& folder : newFolders)
        requireNameFits(format, normalize(folder) + "/");
}

// An edit of a ZIP that keeps it a ZIP copies the entries it keeps as they are stored, when the source
// can be trusted for that (editZipByCopy); the files written, or nothing when it is not done.
std::optional<int> copyZipEntries(const fs::path& source, const fs::path& temporary, const WriterSpec& spec,
                                  const std::optional<std::string>& password, const CopyRules& rules,
                                  const Additions& additions, int64_t total, const ProgressHandler& progress,
                                  std::stop_token stop) {
    if (!rules.keepCompression || spec.format != OutFormat::zip)
        return std::nullopt;
    const CopyRules composed = composedRules(rules);
    const ZipEntryEdit edit = [&](const std::string& stored, bool isFolder) -> std::optional<ZipEntryPlace> {
        const std::string path = matchKey(stored);
        const std::optional<std::string> newPath = keptPath(path, isFolder, composed);
        if (!newPath)
            return std::nullopt;
        refuseFileOverFolder(*newPath, isFolder, composed.addedFiles);
        if (*newPath == path)
            return ZipEntryPlace{path, std::nullopt};
        return ZipEntryPlace{*newPath, isFolder ? *newPath + "/" : *newPath};
    };
    return editZipByCopy(source, temporary, spec, password, edit, additions, total, progress, stop);
}

} // namespace

WriteResult rewrite(const fs::path& source, const fs::path& destination, const WriterSpec& spec,
                    const std::optional<std::string>& password, const RewriteEdits& edits,
                    const ProgressHandler& progress, std::stop_token stop, const fs::path& tempFolder) {
    const std::optional<FileIdentity> read = editedIdentity(source, destination);
    // The folder's rename would replace a file that its user may not write.
    if (read && isWriteProtected(destination))
        throw ArchiveError::failed(readOnlyFileText(destination));
    CopyRules rules{
        normalizedDeletes(edits.deletes), normalizedRenames(edits.renames), {}, {}, edits.keepCompression};
    checkRenames(edits.renames, rules, spec.format, source, password, stop);
    const std::string prefix = normalize(edits.addPrefix);
    const std::vector<DiskItem> added = collectItems(edits.adds, edits.excludeJunk, prefix);
    checkAddedNames(added, edits.newFolders, spec.format);
    if (!added.empty() && holdsSingleFile(spec.format))
        throw ArchiveError::failed(std::string(label(spec.format)) + " can hold only one file.");

    int64_t total = outputSize(source);
    for (const DiskItem& item : added) {
        rules.addedPaths.insert(item.rel);
        if (item.kind != DiskItem::Kind::dir)
            rules.addedFiles.insert(item.rel);
        total += item.size;
    }

    const fs::path temporary = tempURL(destination, tempFolder);
    int files = 0;
    std::optional<Rewriter> rewriter;
    try {
        const HeldFile held(temporary, 0666); // known to be written until it has been moved into place
        const Additions additions{edits.newFolders, prefix, added};
        std::optional<int> written =
            copyZipEntries(source, temporary, spec, password, rules, additions, total, progress, stop);
        if (!written) {
            rewriter.emplace(source, temporary, spec, password, rules, total, progress, stop);
            rewriter->copyEntries();
            rewriter->fillLinks();
            rewriter->writeAdditions(additions);
            const bool zipToZip = rewriter->readsZip() && spec.format == OutFormat::zip;
            rewriter->finish();
            if (zipToZip) // libarchive writes no comments: the source's are put in afterwards
                carryZipComments(source, temporary, [&](const std::string& path, bool isFolder) {
                    return keptPath(path, isFolder, rules);
                });
            written = rewriter->files();
            rewriter.reset();
        }
        files = *written;
        requireUnchanged(destination, read);
        moveIntoPlace(temporary, destination, read);
    } catch (...) {
        const int outputError = rewriter ? rewriter->outputError() : 0;
        rewriter.reset(); // closes the reader and drops the writer before their files go
        removeQuietly(temporary);
        removeQuietly(spoolURL(temporary));
        rethrowNamingFullTempFolder(temporary, outputError, read ? "edit" : "convert", source);
    }
    return {destination, files, total, outputSize(destination)};
}

} // namespace ArchiveEngine
