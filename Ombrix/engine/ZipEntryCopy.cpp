#include "ZipEntryCopy.h"

#include "ArchiveError.h"
#include "FileHandle.h"
#include "LittleEndian.h"
#include "StoredNames.h"
#include "Utf8.h"
#include "ZipCentralDirectory.h"
#include "ZipDirectoryMerge.h"
#include "ZipRecordLayout.h"

#include <stdexcept>

namespace fs = std::filesystem;

namespace ArchiveEngine {
namespace {

using namespace ZipRecordLayout;
using LittleEndian::le16;
using LittleEndian::putLe;

constexpr uint16_t utf8Flag = 0x0800;
constexpr uint16_t unicodePathId = 0x7075; // Info-ZIP's copy of the name in UTF-8

// The fields that a rename changes, at their places in a local header and in a directory record.
struct NameFields {
    size_t fixedSize;
    size_t flagsAt;
    size_t nameLengthAt;
    size_t extraLengthAt;
};
constexpr NameFields localFields{localHeaderSize, localFlagsAt, localNameLengthAt, localExtraLengthAt};
constexpr NameFields recordFields{headerSize, recordFlagsAt, recordNameLengthAt, recordExtraLengthAt};

// The extra field without its Unicode path blocks, which would name the entry as it was.
std::string withoutUnicodePath(std::string_view extra) {
    std::string kept;
    for (size_t at = 0; at + 4 <= extra.size();) {
        const size_t length = std::min<size_t>(4 + le16(extra.data() + at + 2), extra.size() - at);
        if (le16(extra.data() + at) != unicodePathId)
            kept.append(extra.substr(at, length));
        at += length;
    }
    return kept;
}

// A local header or directory record (`header`, with whatever follows its extra field) under `name`.
std::string renamed(std::string_view header, const NameFields& fields, const std::string& name) {
    const size_t nameLength = le16(header.data() + fields.nameLengthAt);
    const size_t extraLength = le16(header.data() + fields.extraLengthAt);
    const size_t extraAt = fields.fixedSize + nameLength;
    const std::string extra = withoutUnicodePath(header.substr(extraAt, extraLength));
    std::string out(header.substr(0, fields.fixedSize));
    uint16_t flags = le16(out.data() + fields.flagsAt);
    if (!isAscii(name) && isValidUtf8(name))
        flags |= utf8Flag;
    putLe(out.data() + fields.flagsAt, flags, 2);
    putLe(out.data() + fields.nameLengthAt, name.size(), 2);
    putLe(out.data() + fields.extraLengthAt, extra.size(), 2);
    out += name;
    out += extra;
    out.append(header.substr(extraAt + extraLength));
    return out;
}

[[noreturn]] void sourceEnded() {
    throw std::runtime_error("a ZIP file ended before its entries did");
}

// Reads `length` bytes at `offset`, all of them.
std::string readWhole(FileHandle& file, uint64_t offset, size_t length) {
    std::string bytes = file.readAt(offset, length);
    if (bytes.size() != length)
        sourceEnded();
    return bytes;
}

// Appends byte ranges of other files and bytes of its own to the output.
class Output {
public:
    Output(const fs::path& path, std::span<char> buffer, std::stop_token stop)
        : file_(createForWriting(path)), buffer_(buffer), stop_(stop) {}

    uint64_t written() const { return written_; }
    void add(std::string_view bytes) {
        file_.write(bytes);
        written_ += bytes.size();
    }
    void copy(FileHandle& from, uint64_t offset, uint64_t length, const CopiedBytes& onBytes) {
        from.seek(static_cast<int64_t>(offset));
        while (length > 0) {
            if (stop_.stop_requested())
                throw ArchiveError::cancelled();
            const size_t step = static_cast<size_t>(std::min<uint64_t>(length, buffer_.size()));
            if (from.read(buffer_.first(step)) != step)
                sourceEnded();
            add({buffer_.data(), step});
            length -= step;
            offset += step;
            if (onBytes)
                onBytes(step, offset);
        }
    }
    void close() { file_.close(); }

private:
    FileHandle file_;
    std::span<char> buffer_;
    std::stop_token stop_;
    uint64_t written_ = 0;
};

// The source's entries that a copy keeps, copied in runs of neighbours where nothing changes; their
// records and where their local headers went.
class KeptEntries {
public:
    KeptEntries(const fs::path& source, const ZipLayout& layout, Output& out, const CopiedBytes& onBytes)
        : file_(openForReading(source)), layout_(layout), out_(out), onBytes_(onBytes),
          runEnd_(layout.prefixSize) {}

    void copy(const KeptZipEntry& kept) {
        const ZipStoredEntry& entry = layout_.entries.at(kept.index);
        const uint64_t at = out_.written() + (runEnd_ - runStart_);
        stream_.segments.push_back({entry.recordedOffset, at, entry.end - entry.headerOffset});
        if (!kept.newName) {
            if (runEnd_ != entry.headerOffset)
                flush(entry.headerOffset);
            runEnd_ = entry.end;
            stream_.directory += entry.record;
            return;
        }
        flush(entry.dataOffset);
        const std::string header =
            readWhole(file_, entry.headerOffset, entry.dataOffset - entry.headerOffset);
        out_.add(renamed(header, localFields, *kept.newName));
        runEnd_ = entry.end;
        stream_.directory += renamed(entry.record, recordFields, *kept.newName);
    }

    // Copies the run still pending; what the copy wrote, for the merged directory.
    ZipStreamEnd finish() {
        flush(runEnd_);
        return std::move(stream_);
    }

private:
    void flush(uint64_t nextStart) {
        out_.copy(file_, runStart_, runEnd_ - runStart_, onBytes_);
        runStart_ = runEnd_ = nextStart;
    }

    FileHandle file_;
    const ZipLayout& layout_;
    Output& out_;
    const CopiedBytes& onBytes_;
    uint64_t runStart_ = 0; // the pending run of source bytes, the prefix first
    uint64_t runEnd_;
    ZipStreamEnd stream_;
};

// The entries of our own ZIP `added`, copied whole up to its directory.
ZipStreamEnd copyAdded(const fs::path& added, Output& out) {
    const std::optional<ZipDirectoryPlace> place = zipDirectoryPlace(added);
    if (!place)
        throw std::runtime_error("the added entries' ZIP has no central directory");
    FileHandle file = openForReading(added);
    const uint64_t base = out.written();
    out.copy(file, 0, place->directoryOffset, {});
    return {readWhole(file, place->directoryOffset, static_cast<size_t>(place->directorySize)),
            {{0, base, place->directoryOffset}}};
}

} // namespace

void writeCopiedZip(const fs::path& source, const ZipLayout& layout, const std::vector<KeptZipEntry>& kept,
                    const std::optional<fs::path>& added, const fs::path& output, std::span<char> buffer,
                    const CopiedBytes& onBytes, std::stop_token stop) {
    Output out(output, buffer, stop);
    KeptEntries entries(source, layout, out, onBytes);
    for (const KeptZipEntry& entry : kept)
        entries.copy(entry);
    std::vector<ZipStreamEnd> streams{entries.finish()};
    if (added)
        streams.push_back(copyAdded(*added, out));
    std::string directory = mergedZipDirectory(streams, out.written());
    putLe(directory.data() + directory.size() - endRecordSize + endCommentLengthAt, layout.comment.size(), 2);
    directory += layout.comment;
    out.add(directory);
    out.close();
}

} // namespace ArchiveEngine
