#pragma once

#include "ArchiveTypes.h"
#include "DiskItems.h"
#include "FileHandle.h"
#include "OutFormat.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

struct archive;
struct archive_entry;

namespace ArchiveEngine {

// One libarchive write handle that writes one archive file in the format a WriterSpec asks for; the
// only place where libarchive is configured for writing. Lives for one operation. Calling order:
// construction, any number of add… calls in entry order, finish(). A writer whose operation fails is
// simply dropped: destruction frees the handle at once without finishing the archive or its current
// entry, whatever size that entry's header declared. The handle and the entry are freed exactly once (by
// a failed construction, finish() or destruction).
class Writer {
public:
    // The failure of an entry whose name is empty.
    static constexpr std::string_view unnamedEntry = "An entry without a name cannot be written.";
    // The reason a name that is not UTF-8 cannot go into a 7Z.
    static constexpr std::string_view nameNotUnicode =
        "the name is not valid UTF-8, and 7Z can only store names in Unicode. Choose ZIP or TAR to keep it.";

    // How the file entries of a ZIP are compressed: as the WriterSpec asks, stored, or deflated.
    enum class ZipMethod { asSpec, store, deflate };
    // How the file entries of a ZIP are encrypted: as the WriterSpec asks, not at all, or with a method.
    enum class ZipCipher { asSpec, none, zipCrypto, aes256 };

    // Called after every chunk of file data copied, with the chunk's byte count.
    using ChunkHandler = std::function<void(size_t bytes)>;
    // Called by write() after every chunk, with the chunk's byte count and the item's archive path.
    using ByteHandler = std::function<void(size_t bytes, const std::string& rel)>;

    // Opens `url` for writing (created or truncated) with the format, filter, level and ZIP encryption
    // of `spec`: the level is limited to 0…9; ZIP and 7Z store at 0; gzip and bzip2 take at least 1;
    // only a ZIP with a non-empty password is encrypted. Throws ArchiveError::failed("<step>: <text>").
    // The output file is left for the caller to remove. With `cipherPerEntry`, a ZIP's file entries
    // may each be encrypted their own way (setZipCipher); without it, all as the WriterSpec asks.
    Writer(const std::filesystem::path& url, const WriterSpec& spec, bool cipherPerEntry = false);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    const WriterSpec& spec() const { return spec_; }

    // Names and link targets are archive paths as stored: UTF-8, or bytes in another encoding, which
    // ZIP and TAR keep exactly (ZIP without its UTF-8 flag) and 7Z refuses (nameNotUnicode). Error texts
    // show such bytes as U+FFFD. An empty name is refused (unnamedEntry), and so is a name longer than
    // the format can hold (requireNameFits), before anything of the entry is written.

    // A folder entry "path/" (size 0, permission & 0777, the date when given). Nothing in the
    // single-stream formats (gz, bz2, xz). Throws ArchiveError::failed("path/: <text>").
    void addDirectory(const std::string& path, unsigned permission, std::optional<Date> modified);
    // A symbolic link entry, always with permission 0755. Nothing in the single-stream formats.
    // Throws ArchiveError::failed("path: <text>").
    void addSymlink(const std::string& path, const std::string& target, std::optional<Date> modified);
    // A regular file entry named `name` ("data" in the single-stream formats) holding the contents of
    // the file `source`, with its size and modification date, and `permission` or else the file's own
    // (0644 when it has none). Copies through `buffer` (the caller's 1 MiB buffer), checking `stop`
    // before every chunk. Throws the file system's error when `source` cannot be looked at,
    // ArchiveError::failed ("Cannot read <path>", "name: <text>", "Write failed: <text>") or
    // ArchiveError::cancelled.
    void addFile(const std::string& name, const std::filesystem::path& source, std::span<char> buffer,
                 std::optional<unsigned> permission = std::nullopt, const ChunkHandler& onChunk = {},
                 std::stop_token stop = {});
    // Writes `items` in order: folders (0755, their own date), links (target read from disk, no date;
    // a link that vanished is passed over, one that cannot be read throws the system's error) and files
    // (addFile, their own permission). Checks `stop` before every item. Throws as the add… calls do; items
    // after a failure are not written.
    void write(const std::vector<DiskItem>& items, std::span<char> buffer, const ByteHandler& onBytes = {},
               std::stop_token stop = {});

    // The pieces of a file entry, for callers that stream data from elsewhere: the header of a regular
    // file of `size` bytes (throws ArchiveError::failed("name: <text>")), its data (throws
    // ArchiveError::failed("Write failed: <text>")), and the end of the entry.
    void writeFileHeader(const std::string& name, unsigned permission, int64_t size,
                         std::optional<Date> modified);
    void writeData(const char* data, size_t size);
    void finishEntry();

    // The header of an entry copied from another archive, `source`, named `name` (the stored bytes):
    // it keeps every field of `source` that the format holds: its type (none: a regular file), its mode
    // with the setuid, setgid and sticky bits (a permission of 0 becomes 0644, 0755 for a folder or a
    // link), owner ids and names, times with their fractions, symbolic link target, device numbers,
    // file flags, extended attributes and ACLs. `size` is the size of the data that follows (written
    // with writeData and finishEntry); entries other than regular files get none. With `hardlink`,
    // a hard link entry naming that entry, written earlier; without it, never one. The single-stream
    // formats take a regular file as "data" and nothing else. A type the format cannot hold (a device
    // in a ZIP) is refused as libarchive refuses it. Throws ArchiveError::failed("name: <text>").
    void writeCopiedHeader(archive_entry* source, const std::string& name, int64_t size,
                           const std::optional<std::string>& hardlink = std::nullopt);
    // A regular file entry copied from another archive (writeCopiedHeader) whose data is the contents
    // of the file `data`, copied through `buffer` with `stop` checked before every chunk. Throws as
    // addFile does.
    void addCopiedFile(archive_entry* source, const std::string& name, const std::filesystem::path& data,
                       std::span<char> buffer, std::stop_token stop = {});

    // ZIP only (other formats ignore it): how the file entries written from here on are compressed.
    // Deflate uses the WriterSpec's level, or libarchive's default when it stores. Throws
    // ArchiveError::failed("ZIP options: <text>").
    void setZipMethod(ZipMethod method);

    // ZIP only (other formats ignore it), for a writer made with `cipherPerEntry`: how the file entries
    // written from here on are encrypted, all with the WriterSpec's password. Ends the current entry.
    // Throws ArchiveError::failed("encryption: <text>") (also when the WriterSpec has no password for it) and
    // std::logic_error for a writer made without `cipherPerEntry`.
    void setZipCipher(ZipCipher cipher);

    // The errno of the first failed write of the output file (0: none), which the write's error texts
    // give in words only.
    int outputError() const { return sinkError_; }

    // Completes the archive and closes the output file; later calls do nothing.
    // Throws ArchiveError::failed("Finalize failed: <text>").
    void finish();

private:
    // One libarchive write handle and what it wrote. A ZIP whose entries are encrypted in different
    // ways is written by one handle per way, in turns, into the same file; the central directory they
    // keep is merged at the end.
    struct Stream;

    void setUp(const std::filesystem::path& url);
    // Makes a handle with the WriterSpec's format, filter, level and `cipher`, and makes it current.
    Stream& addStream(ZipCipher cipher);
    void configure(ZipCipher cipher);
    void open(Stream& stream);
    ZipCipher specCipher() const;
    void applyZipMethod();
    void finishMerged();
    // Throws std::logic_error once the writer is closed.
    void requireOpen() const;
    // Throws ArchiveError::failed("<step>: <libarchive's text>") for a result below ARCHIVE_WARN.
    void check(int result, std::string_view step) const;
    void writeHeader(const std::string& name);
    void copyData(FileHandle& source, std::span<char> buffer, const ChunkHandler& onChunk,
                  std::stop_token stop);
    void release();
    void abandon(archive* a);
    // libarchive's output callback: writes to `out_`, keeping the first error for throwIfOutputFailed.
    static ssize_t sink(archive* a, void* self, const void* data, size_t size);
    // Throws ArchiveError::failed(prefix + the system's text) once writing the output has failed.
    void throwIfOutputFailed(std::string_view prefix) const;
    bool singleStream() const { return holdsSingleFile(spec_.format); }

    std::vector<std::unique_ptr<Stream>> streams_; // the first is made at construction
    Stream* current_ = nullptr;
    archive* a_ = nullptr; // the current stream's handle
    WriterSpec spec_;
    bool cipherPerEntry_ = false;
    uint64_t written_ = 0; // bytes written to the output file
    archive_entry* entry_ = nullptr; // owned; cleared before every header
    bool closed_ = false;
    FileHandle out_;          // the output file
    int sinkError_ = 0;       // errno of the first failed write; later output is dropped
    bool discard_ = false;    // set when the archive is abandoned
    bool holdsEntry_ = false; // a header has been written
    // Set while a handle is abandoned that must not finish its entry: the sink then refuses all output.
    bool refuseOutput_ = false;
    ZipMethod zipMethod_ = ZipMethod::asSpec;
};

} // namespace ArchiveEngine
