#include "ZipComments.h"

#include "FileHandle.h"
#include "LittleEndian.h"
#include "PathRules.h"
#include "ZipCentralDirectory.h"
#include "ZipRecordLayout.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <span>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace ArchiveEngine {
namespace {

using namespace ZipRecordLayout;

using LittleEndian::le16;
using LittleEndian::le32;
using LittleEndian::putLe;

constexpr size_t endSizeAt = 12;          // the directory's size in the end record
constexpr size_t zip64SizeAt = 40;        // the directory's size in the ZIP64 end record
constexpr size_t locatorRecordAt = 8;     // where the locator says the ZIP64 end record is
constexpr size_t chunkSize = 1 << 20;

// The comments to carry: the archive's, and the entries' by their normalised path in the output.
struct Comments {
    std::string archive;
    std::unordered_map<std::string, std::string> entries;
    bool empty() const { return archive.empty() && entries.empty(); }
};

std::string_view nameOf(std::span<const char> record) {
    return {record.data() + headerSize, le16(record.data() + recordNameLengthAt)};
}
std::string_view commentOf(std::span<const char> record) {
    const size_t at =
        headerSize + le16(record.data() + recordNameLengthAt) + le16(record.data() + recordExtraLengthAt);
    return {record.data() + at, le16(record.data() + recordCommentLengthAt)};
}

// The source's comments, keyed by where its entries go. Nothing at all when its directory is unusable.
Comments commentsOf(const fs::path& source, const KeptPath& keptPath) {
    const std::optional<ZipDirectoryPlace> place = zipDirectoryPlace(source);
    if (!place)
        return {};
    Comments comments;
    try {
        FileHandle file = openForReading(source);
        const std::string end = file.readAt(place->endRecordOffset, endRecordSize);
        if (end.size() == endRecordSize)
            comments.archive =
                file.readAt(place->endRecordOffset + endRecordSize, le16(end.data() + endCommentLengthAt));
        forEachZipDirectoryRecord(source, *place, [&](std::span<const char> record) {
            const std::string_view comment = commentOf(record);
            if (comment.empty())
                return;
            const std::string_view name = nameOf(record);
            if (const auto path = keptPath(normalize(name), name.ends_with('/')))
                comments.entries.insert_or_assign(*path, std::string(comment));
        });
    } catch (const fs::filesystem_error&) {
        return {};
    }
    return comments;
}

// Writes through a buffer at the end of a file.
class Appender {
public:
    explicit Appender(FileHandle& file) : file_(file) {}
    void add(std::string_view bytes) {
        pending_ += bytes;
        written_ += bytes.size();
        if (pending_.size() >= chunkSize)
            flush();
    }
    void flush() {
        file_.write(pending_);
        pending_.clear();
    }
    uint64_t written() const { return written_; }

private:
    FileHandle& file_;
    std::string pending_;
    uint64_t written_ = 0;
};

// Appends the output's directory records at the file's end, each with the comment of its entry; returns
// the new directory's size.
uint64_t appendCommentedDirectory(FileHandle& file, uint64_t fileEnd, const fs::path& output,
                                  const ZipDirectoryPlace& place, const Comments& comments) {
    file.seek(static_cast<int64_t>(fileEnd));
    Appender out(file);
    forEachZipDirectoryRecord(output, place, [&](std::span<const char> record) {
        const std::string_view kept(record.data(), record.size() - commentOf(record).size());
        const auto found = comments.entries.find(normalize(nameOf(record)));
        if (found == comments.entries.end()) {
            out.add(kept);
            return;
        }
        std::string header(kept.substr(0, headerSize));
        putLe(header.data() + recordCommentLengthAt, found->second.size(), 2);
        out.add(header);
        out.add(kept.substr(headerSize));
        out.add(found->second);
    });
    out.flush();
    return out.written();
}

// Copies `length` bytes from `from` to the lower offset `to` of the same file, front to back, so that no
// byte is overwritten before it has been read.
void moveDown(FileHandle& file, uint64_t from, uint64_t to, uint64_t length) {
    std::vector<char> buffer(chunkSize);
    for (uint64_t done = 0; done < length;) {
        const size_t step = static_cast<size_t>(std::min<uint64_t>(chunkSize, length - done));
        file.seek(static_cast<int64_t>(from + done));
        const size_t got = file.read({buffer.data(), step});
        file.seek(static_cast<int64_t>(to + done));
        file.write({buffer.data(), got});
        if (got < step)
            return;
        done += got;
    }
}

// The end records (a ZIP64 end record and its locator when present, then the end record) for a
// directory that now has `directorySize` bytes, with the archive comment; nothing when that size needs
// a ZIP64 record the file does not have. `tail` holds the old end records.
std::optional<std::string> newEndRecords(std::string tail, const ZipDirectoryPlace& place,
                                         uint64_t directorySize, const std::string& comment) {
    const uint64_t tailStart = place.directoryOffset + place.directorySize;
    if (place.endRecordOffset < tailStart || place.endRecordOffset - tailStart + endRecordSize > tail.size())
        return std::nullopt;
    const size_t end = static_cast<size_t>(place.endRecordOffset - tailStart);
    tail.resize(end + endRecordSize); // without the old comment
    if (place.zip64RecordOffset) {
        if (*place.zip64RecordOffset < tailStart ||
            *place.zip64RecordOffset - tailStart + zip64SizeAt + 8 > end || end < locatorSize)
            return std::nullopt;
        const size_t record = static_cast<size_t>(*place.zip64RecordOffset - tailStart);
        putLe(tail.data() + record + zip64SizeAt, directorySize, 8);
        putLe(tail.data() + end - locatorSize + locatorRecordAt,
              place.directoryOffset + directorySize + record, 8);
    } else if (directorySize >= escape32) {
        return std::nullopt;
    }
    const bool escaped = le32(tail.data() + end + endSizeAt) == escape32;
    putLe(tail.data() + end + endSizeAt, escaped || directorySize >= escape32 ? escape32 : directorySize, 4);
    putLe(tail.data() + end + endCommentLengthAt, comment.size(), 2);
    return tail + comment;
}

FileHandle openForUpdate(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throwFileError("Cannot open", path, errno);
    return FileHandle(fd, path);
}

} // namespace

void carryZipComments(const fs::path& source, const fs::path& output, const KeptPath& keptPath) {
    const Comments comments = commentsOf(source, keptPath);
    if (comments.empty())
        return;
    const std::optional<ZipDirectoryPlace> place = zipDirectoryPlace(output);
    if (!place)
        return;
    FileHandle file = openForUpdate(output);
    const uint64_t fileEnd = fs::file_size(output);
    const uint64_t tailStart = place->directoryOffset + place->directorySize;
    const std::string tail = file.readAt(tailStart, static_cast<size_t>(fileEnd - tailStart));
    uint64_t directorySize = place->directorySize;
    if (!comments.entries.empty())
        directorySize = appendCommentedDirectory(file, fileEnd, output, *place, comments);
    const std::optional<std::string> endRecords =
        newEndRecords(tail, *place, directorySize, comments.archive);
    if (!endRecords) {
        file.resize(static_cast<int64_t>(fileEnd));
        file.close();
        return;
    }
    if (!comments.entries.empty())
        moveDown(file, fileEnd, place->directoryOffset, directorySize);
    file.seek(static_cast<int64_t>(place->directoryOffset + directorySize));
    file.write(*endRecords);
    file.resize(static_cast<int64_t>(place->directoryOffset + directorySize + endRecords->size()));
    file.close();
}

} // namespace ArchiveEngine
