#include "Extract.h"

#include "ArchiveError.h"
#include "ArchiveNaming.h"
#include "DestinationFolder.h"
#include "EngineSetup.h"
#include "EntryFields.h"
#include "EntryProblem.h"
#include "FileHandle.h"
#include "HeldFile.h"
#include "LinkResolution.h"
#include "MultiPart.h"
#include "PathRules.h"
#include "Reader.h"
#include "TempOutput.h"
#include "Throttle.h"
#include "Utf8.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace fs = std::filesystem;

namespace ArchiveEngine {

bool isSelected(std::string_view path, const std::optional<std::vector<std::string>>& selection) {
    return !selection || isAtOrBelowAny(path, *selection);
}

namespace {

// Calls `visit` with every component of `path` between "/" separators, empty ones included.
template <typename Visit> void forEachComponent(std::string_view path, Visit visit) {
    size_t begin = 0;
    while (begin <= path.size()) {
        const size_t end = std::min(path.find('/', begin), path.size());
        visit(path.substr(begin, end - begin));
        begin = end + 1;
    }
}

// The path as plain components joined by "/", empty and "." components dropped ("a/./b" is "a/b");
// nothing when a component is ".." or no component is left.
std::optional<std::string> plainRelativePath(std::string_view path) {
    std::string plain;
    plain.reserve(path.size());
    bool safe = true;
    forEachComponent(path, [&](std::string_view component) {
        if (component == "..")
            safe = false;
        if (component.empty() || component == "." || component == "..")
            return;
        if (!plain.empty())
            plain.push_back('/');
        plain.append(component);
    });
    if (!safe || plain.empty())
        return std::nullopt;
    return plain;
}

// Whether a link with `text`, placed in a folder `depth` levels below the destination, points inside
// it without ever climbing above it: "../d/x" from the top level is refused even when the destination
// is named d, since it leads elsewhere as soon as the folder is renamed or moved.
bool linkStaysInside(std::string_view text, size_t depth) {
    if (text.front() == '/')
        return false;
    auto level = static_cast<int64_t>(depth);
    bool inside = true;
    forEachComponent(text, [&](std::string_view component) {
        if (component == "..")
            inside = inside && --level >= 0;
        else if (!component.empty() && component != ".")
            ++level;
    });
    return inside;
}

// Errors the file system gives because of the entry itself (a name too long or not allowed there, a
// file standing where the entry's folder goes): that entry is skipped, the extraction goes on. Any
// other error (no space, no permission, a read-only disk) concerns every entry and ends it.
bool isEntryOwnFault(const std::error_code& error) {
    static constexpr std::errc ownFaults[] = {std::errc::filename_too_long, std::errc::not_a_directory,
                                              std::errc::is_a_directory,    std::errc::file_exists,
                                              std::errc::invalid_argument,  std::errc::illegal_byte_sequence,
                                              std::errc::file_too_large};
    return std::any_of(std::begin(ownFaults), std::end(ownFaults),
                       [&](std::errc fault) { return error == fault; });
}

size_t componentCount(std::string_view relative) {
    return relative.empty() ? 0 : static_cast<size_t>(std::count(relative.begin(), relative.end(), '/')) + 1;
}

// Where an entry goes: its folder and its name, both relative to the destination.
struct Place {
    std::string folder; // "" for the destination itself
    std::string name;

    explicit Place(std::string_view relative) {
        const size_t slash = relative.rfind('/');
        if (slash != std::string_view::npos)
            folder.assign(relative.substr(0, slash));
        name.assign(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
    }
    std::string relative() const { return folder.empty() ? name : folder + "/" + name; }
};

// Gives the item made as `madeAs` in the folder `folderFd` its own `name`, replacing what is there.
// Returns 0, or the errno of a failure, after which the item made is gone again.
int settle(int folderFd, const std::string& madeAs, const std::string& name) {
    if (madeAs == name)
        return 0;
    if (::renameat(folderFd, madeAs.c_str(), folderFd, name.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folderFd, madeAs.c_str(), 0);
        return error;
    }
    // Where both names already were links to one file, the rename did nothing and left both.
    ::unlinkat(folderFd, madeAs.c_str(), 0);
    return 0;
}

// The identity (device and inode) of each file of the set being read, links followed. Extraction in
// the archive's own folder with `replace` must never write over the archive or one of its parts.
std::vector<std::pair<dev_t, ino_t>> fileIdentities(const std::vector<fs::path>& files) {
    std::vector<std::pair<dev_t, ino_t>> identities;
    for (const fs::path& file : files) {
        struct stat status {};
        if (::stat(file.c_str(), &status) == 0)
            identities.emplace_back(status.st_dev, status.st_ino);
    }
    return identities;
}

class Extraction {
public:
    Extraction(const fs::path& archive, const fs::path& destination,
               const std::optional<std::string>& password,
               const std::optional<std::vector<std::string>>& selection, std::string_view base,
               OverwriteMode overwrite, const ProgressHandler& progress, std::stop_token stop);

    ExtractResult run();

private:
    using Fill = std::function<void(FileHandle&)>;

    void extractEntry(archive_entry* entry);
    void extractFolder(const std::string& relative);
    void extractItem(archive_entry* entry, bool raw, unsigned type, const std::string& relative);
    std::optional<std::string> entryRelativePath(std::string_view path) const;
    std::optional<std::string> makeRoomFor(int folderFd, Place& place, const std::string& relative);
    std::optional<std::pair<FileHandle, Place>> hardlinkSource(const char* text) const;
    void placeHardlink(const std::pair<FileHandle, Place>& source, int folderFd, const Place& place,
                       const std::string& madeAs, mode_t mode, const std::optional<Date>& date);
    void writeFile(int folderFd, const Place& place, const std::string& madeAs, mode_t mode,
                   const std::optional<Date>& date, const Fill& fill);
    void copyData(FileHandle& source, FileHandle& file);
    void writeEntryData(FileHandle& file, std::optional<int64_t> size);
    void countChunk(size_t size);
    // Reads the compressed stream to its end, once, so that its trailer is verified.
    void finishStream();
    void warn(const char* prefix) { result_.warnings.push_back(prefix + report_.label); }
    // Warns about the current entry and passes over its data.
    void refuse(const char* prefix) {
        warn(prefix);
        reader_.skip();
    }

    fs::path archive_;
    DestinationFolder destination_;
    std::optional<std::vector<std::string>> selection_;
    std::string base_;
    OverwriteMode overwrite_;
    std::stop_token stop_;
    Reader reader_;
    std::vector<std::pair<dev_t, ino_t>> archiveFiles_; // the files being read, never replaced
    int64_t total_;                                     // all parts of the set
    std::unique_ptr<char[]> buffer_;
    Throttle throttle_;
    OpProgress report_;
    std::string entryPath_; // the current entry's path in the archive, which its errors name
    ExtractResult result_;
    std::set<std::string, std::less<>> topLevel_;
    // Entries that keep-both wrote under another name, so that hard links to them find their data.
    std::unordered_map<std::string, std::string> renamed_;

    // A symbolic link this extraction made, checked again once every entry is on disk.
    struct PlacedLink {
        Place place;
        std::string label;   // the entry's path, for the warning
        size_t warningIndex; // where its warning goes, to keep warnings in archive order
    };
    std::vector<PlacedLink> placedLinks_;
    void removeEscapingLinks();
    bool streamFinished_ = false;
};

std::optional<std::vector<std::string>>
normalizedSelection(const std::optional<std::vector<std::string>>& selection) {
    if (!selection)
        return std::nullopt;
    std::vector<std::string> paths;
    paths.reserve(selection->size());
    for (const std::string& path : *selection)
        paths.push_back(normalize(path));
    return paths;
}

Extraction::Extraction(const fs::path& archive, const fs::path& destination,
                       const std::optional<std::string>& password,
                       const std::optional<std::vector<std::string>>& selection, std::string_view base,
                       OverwriteMode overwrite, const ProgressHandler& progress, std::stop_token stop)
    : archive_(archive), destination_(destination.lexically_normal()),
      selection_(normalizedSelection(selection)), base_(normalize(base)), overwrite_(overwrite),
      stop_(std::move(stop)), reader_(archive, password, true),
      archiveFiles_(fileIdentities(reader_.parts())), total_(MultiPart::totalSize(reader_.parts())),
      buffer_(std::make_unique_for_overwrite<char[]>(dataBufferSize)),
      throttle_(progress), report_{0, total_, {}} {}

ExtractResult Extraction::run() {
    while (archive_entry* entry = reader_.next()) {
        if (stop_.stop_requested())
            throw ArchiveError::cancelled();
        extractEntry(entry);
    }
    finishStream();
    removeEscapingLinks();
    throttle_.finish({total_, total_, "Done"});
    reader_.close();
    for (const std::string& name : topLevel_)
        result_.written.push_back(destination_.root() / name);
    return std::move(result_);
}

// Each link text was checked on its own when the link was made, but links made later (or already on
// disk) can combine into a chain that leads out: "l1" -> "l2/..", then "l2" -> ".". Nothing was ever
// written through such a chain; here any link that now resolves outside is taken away again.
void Extraction::removeEscapingLinks() {
    const FileHandle root = destination_.existingFolder("");
    if (!root.isOpen())
        return;
    for (auto link = placedLinks_.rbegin(); link != placedLinks_.rend(); ++link) {
        if (linkResolvesInside(root.fd(), link->place.relative()))
            continue;
        const FileHandle folder = destination_.existingFolder(link->place.folder);
        if (!folder.isOpen() || ::unlinkat(folder.fd(), link->place.name.c_str(), 0) != 0)
            continue;
        --result_.files;
        if (link->place.folder.empty())
            topLevel_.erase(link->place.name);
        result_.warnings.insert(result_.warnings.begin() + static_cast<ptrdiff_t>(link->warningIndex),
                                "Skipped unsafe symlink: " + link->label);
    }
}

// The entry's path below the destination after the base is taken off; nothing when the entry is not
// to be written at all (empty, not selected, the base itself).
std::optional<std::string> Extraction::entryRelativePath(std::string_view path) const {
    if (path.empty() || !isSelected(path, selection_))
        return std::nullopt;
    if (base_.empty())
        return std::string(path);
    if (path == base_)
        return std::nullopt;
    if (isAtOrBelow(path, base_))
        path.remove_prefix(base_.size() + 1);
    return std::string(path);
}

void Extraction::extractEntry(archive_entry* entry) {
    const bool raw = reader_.isRaw();
    entryPath_ = raw ? rawEntryName(archive_) : normalize(entryPathText(entry));
    const std::optional<std::string> path = entryRelativePath(entryPath_);
    if (!path) {
        reader_.skip();
        return;
    }
    report_.label = displayName(*path);
    if (const auto& warning = reader_.headerWarning())
        result_.warnings.push_back(entryProblem(report_.label, *warning));
    const std::optional<std::string> relative = plainRelativePath(*path);
    if (!relative)
        return refuse("Skipped unsafe path: ");
    report_.done = reader_.compressedBytesConsumed();
    throttle_.tick(report_);

    const unsigned type = raw ? entryTypeRegular : archive_entry_filetype(entry) & entryTypeMask;
    try {
        if (type == entryTypeDirectory)
            extractFolder(*relative);
        else
            extractItem(entry, raw, type, *relative);
    } catch (const fs::filesystem_error& error) {
        if (!isEntryOwnFault(error.code()))
            throw;
        result_.warnings.push_back("Skipped " + report_.label + ": " + error.code().message());
        reader_.skip();
    }
}

void Extraction::extractFolder(const std::string& relative) {
    if (!destination_.folder(relative))
        return refuse("Skipped unsafe path: ");
    ++result_.folders;
    topLevel_.emplace(std::string_view(relative).substr(0, relative.find('/')));
    reader_.skip();
}

// A file, link or any other type (written as a file): checked first, then the overwrite mode, then
// placed. Nothing existing is touched for an entry that is refused.
void Extraction::extractItem(archive_entry* entry, bool raw, unsigned type, const std::string& relative) {
    Place place(relative);
    const std::optional<int> folderFd = destination_.folder(place.folder);
    if (!folderFd)
        return refuse("Skipped unsafe path: ");
    const std::optional<std::string> linkText =
        type == entryTypeSymlink ? Reader::symlinkTarget(entry) : std::nullopt;
    if (type == entryTypeSymlink && !(linkText && linkStaysInside(*linkText, componentCount(place.folder))))
        return refuse("Skipped unsafe symlink: ");
    const char* hardlink = raw ? nullptr : linkOnlyTarget(entry);
    std::optional<std::pair<FileHandle, Place>> source;
    if (hardlink && !(source = hardlinkSource(hardlink)))
        return refuse("Skipped hard link to a missing or unsafe file: ");

    const std::optional<std::string> madeAs = makeRoomFor(*folderFd, place, relative);
    if (!madeAs) {
        reader_.skip();
        return;
    }
    const auto mode = static_cast<mode_t>(raw ? 0644 : (archive_entry_perm(entry) & 07177) | 0600);
    const std::optional<Date> date = raw ? std::nullopt : reader_.modified(entry);
    if (linkText) {
        // A link that cannot be made is not an error of the extraction; it counts like a placed one.
        if (::symlinkat(linkText->c_str(), *folderFd, madeAs->c_str()) == 0 &&
            settle(*folderFd, *madeAs, place.name) == 0)
            placedLinks_.push_back({place, report_.label, result_.warnings.size()});
        ++result_.files;
        reader_.skip();
    } else if (source) {
        placeHardlink(*source, *folderFd, place, *madeAs, mode, date);
        reader_.skip();
    } else {
        const std::optional<int64_t> size = raw || !archive_entry_size_is_set(entry)
                                                ? std::nullopt
                                                : std::optional<int64_t>(archive_entry_size(entry));
        writeFile(*folderFd, place, *madeAs, mode, date, [&](FileHandle& file) {
            writeEntryData(file, size);
            if (raw) // a single compressed file is whole only once its stream's trailer checks out
                finishStream();
        });
    }
    // Counted once placed, so an entry skipped for its own fault names nothing that is not there.
    topLevel_.emplace(place.folder.empty() ? std::string_view(place.name)
                                           : std::string_view(relative).substr(0, relative.find('/')));
}

// Applies the overwrite mode when something is already at the place. Returns the name the item is
// first made under in the place's folder, or nothing when the entry is not to be written (skipped, or
// a folder is in the way); keep-both renames `place`. What `replace` finds stays until the new item is
// complete: the item is made under a hidden name beside it and takes its place only then (settle), so
// a damaged entry or a cancellation leaves the user's file as it was.
std::optional<std::string> Extraction::makeRoomFor(int folderFd, Place& place, const std::string& relative) {
    const std::optional<struct stat> existing = statNoFollow(folderFd, place.name.c_str());
    if (!existing)
        return place.name;
    switch (overwrite_) {
    case OverwriteMode::skip:
        ++result_.skipped;
        return std::nullopt;
    case OverwriteMode::replace:
        // Only a real folder stops the entry. A link is replaced itself, whatever it points to: looking
        // through it could mean looking outside the destination.
        if (S_ISDIR(existing->st_mode)) {
            warn("A folder already exists at ");
            return std::nullopt;
        }
        if (std::ranges::find(archiveFiles_, std::pair(existing->st_dev, existing->st_ino)) !=
            archiveFiles_.end()) {
            warn("Skipped an entry that would replace the archive being extracted: ");
            return std::nullopt;
        }
        return hiddenSiblingURL(place.name).string();
    case OverwriteMode::keepBoth:
        place.name = uniqueURL(destination_.root() / relative).filename().string();
        renamed_.insert_or_assign(relative, place.relative());
        return place.name;
    }
    return place.name;
}

// The folder and name of the regular file a hard link names, when it lies inside the destination
// (after the base is taken off) and is there now as a regular file reached without links.
std::optional<std::pair<FileHandle, Place>> Extraction::hardlinkSource(const char* text) const {
    std::string path = normalize(text);
    if (!base_.empty() && path != base_ && isAtOrBelow(path, base_))
        path.erase(0, base_.size() + 1);
    std::optional<std::string> relative = plainRelativePath(path);
    if (!relative)
        return std::nullopt;
    if (const auto found = renamed_.find(*relative); found != renamed_.end())
        relative = found->second;
    Place place(*relative);
    FileHandle folder = destination_.existingFolder(place.folder);
    if (!folder.isOpen())
        return std::nullopt;
    const auto st = statNoFollow(folder.fd(), place.name.c_str());
    if (!st || !S_ISREG(st->st_mode))
        return std::nullopt;
    return std::make_pair(std::move(folder), std::move(place));
}

// Links without following any link; where the file system has no hard links, copies the data.
void Extraction::placeHardlink(const std::pair<FileHandle, Place>& source, int folderFd, const Place& place,
                               const std::string& madeAs, mode_t mode, const std::optional<Date>& date) {
    const auto& [sourceFolder, sourcePlace] = source;
    const char* sourceName = sourcePlace.name.c_str();
    if (::linkat(sourceFolder.fd(), sourceName, folderFd, madeAs.c_str(), 0) == 0) {
        if (const int error = settle(folderFd, madeAs, place.name); error != 0)
            throwFileError("Cannot write", destination_.root() / place.relative(), error);
        ++result_.files;
        return;
    }
    FileHandle sourceFile(::openat(sourceFolder.fd(), sourceName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC),
                          destination_.root() / sourcePlace.relative());
    if (!sourceFile.isOpen()) {
        warn("Skipped hard link to a missing or unsafe file: ");
        return;
    }
    writeFile(folderFd, place, madeAs, mode, date, [&](FileHandle& file) { copyData(sourceFile, file); });
}

void Extraction::copyData(FileHandle& source, FileHandle& file) {
    for (;;) {
        if (stop_.stop_requested())
            throw ArchiveError::cancelled();
        const size_t n = source.read({buffer_.get(), dataBufferSize});
        if (n == 0)
            return;
        file.write({buffer_.get(), n});
        countChunk(n);
    }
}

// Holes of a sparse entry stay holes: the file is only seeked over them and given its full size at
// the end, so a small archive cannot fill the disk with zeros.
void Extraction::writeEntryData(FileHandle& file, std::optional<int64_t> size) {
    int64_t end = 0;
    try {
        reader_.readBlocks(
            [&](const char* data, size_t length, int64_t offset) {
                if (offset != end)
                    file.seek(offset);
                file.write({data, length});
                end = offset + static_cast<int64_t>(length);
                countChunk(length);
            },
            stop_);
    } catch (const ArchiveError& error) {
        throw namingEntry(error, displayName(entryPath_));
    }
    if (size && *size > end)
        file.resize(*size);
}

void Extraction::finishStream() {
    if (streamFinished_)
        return;
    reader_.finish(stop_);
    streamFinished_ = true;
}

void Extraction::countChunk(size_t size) {
    result_.bytes += static_cast<int64_t>(size);
    report_.done = reader_.compressedBytesConsumed();
    throttle_.tick(report_);
}

// Creates the file new as `madeAs` (never opening what is there, never through a link), fills it, sets
// its permissions and date, then gives it its place's name; on any failure the half-written file is
// removed before the error goes on.
void Extraction::writeFile(int folderFd, const Place& place, const std::string& madeAs, mode_t mode,
                           const std::optional<Date>& date, const Fill& fill) {
    const fs::path target = destination_.root() / place.relative();
    // A file made under a hidden name is held (HeldFile.h) until it has its own name, by a duplicate that
    // outlives the closing of the written one.
    const bool staged = madeAs != place.name;
    const int fd = staged ? createHeld(folderFd, madeAs.c_str(), 0600)
                          : ::openat(folderFd, madeAs.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && isEntryOwnFault(std::error_code(errno, std::generic_category())))
        throwFileError("Cannot write", target, errno);
    if (fd < 0)
        throw ArchiveError::failed("Cannot write " + target.string());
    FileHandle file(fd, target);
    const FileHandle held(staged ? ::dup(fd) : -1, target);
    try {
        fill(file);
        // Permissions and date are best effort: a file system without them still gets the data.
        ::fchmod(fd, mode);
        if (date) {
            const timespec times[2] = {{0, UTIME_OMIT}, {date->time_since_epoch().count(), 0}};
            ::futimens(fd, times);
        }
        file.close();
    } catch (...) {
        file.closeQuietly();
        ::unlinkat(folderFd, madeAs.c_str(), 0);
        throw;
    }
    if (const int error = settle(folderFd, madeAs, place.name); error != 0)
        throwFileError("Cannot write", target, error);
    ++result_.files;
}

} // namespace

ExtractResult extract(const fs::path& archive, const fs::path& destination,
                      const std::optional<std::string>& password,
                      const std::optional<std::vector<std::string>>& selection, std::string_view base,
                      OverwriteMode overwrite, const ProgressHandler& progress, std::stop_token stop) {
    return Extraction(archive, destination, password, selection, base, overwrite, progress, std::move(stop))
        .run();
}

} // namespace ArchiveEngine
