#pragma once

#include "ArchiveTypes.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

struct archive;
struct archive_entry;

namespace ArchiveEngine {

class PartStream;

// One open libarchive read handle over an archive file or a whole multi-part set. Lives for one
// operation; closed and freed exactly once (explicitly by close() or by destruction).
class Reader {
public:
    // Opens `url` (all parts of its set, see MultiPart::parts) with an optional password; an empty
    // password counts as none. Throws ArchiveError::failed(notRegularFileText) before anything is opened
    // for a part that is a device, socket or pipe; otherwise ArchiveError::failed("Cannot open archive: …"),
    // followed by the system's reason when a file of the set cannot be opened or read ("Is a directory",
    // "Permission denied", "No such file or directory"), else by libarchive's text.
    // With `checkWholeStream`, a compressed stream is decoded beneath the archive's handle, so that it
    // can be read to its end and its trailer verified (see finish); gzip is decoded by the engine itself,
    // since libarchive leaves its CRC-32 and length unchecked.
    explicit Reader(const std::filesystem::path& url,
                    const std::optional<std::string>& password = std::nullopt, bool checkWholeStream = false);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The next header, or nullptr at the end. The entry is owned by libarchive and valid until the
    // next call or close. Its path is the name as stored: UTF-8 where libarchive can give it, else the
    // stored bytes (for a ZIP name flagged UTF-8 that is not, recovered from the central directory). Throws
    // ArchiveError (passwordRequired{false} or failed), including "Not an archive, or the format is not
    // supported." for a plain file only the raw reader accepted, and a damaged header (libarchive's
    // ARCHIVE_RETRY, e.g. "Damaged tar archive") with its text.
    // A compressed file that only begins like an empty TAR (zero bytes, then data) is read again as
    // the single file it is: its one raw entry comes instead of the end.
    archive_entry* next();
    // From here on (call it before the first header), every entry carries the names the archive
    // stores instead of the forms libarchive converts them to: a TAR's paths, link targets and owner
    // names keep the bytes of their pax attributes (read again from the start once the first header
    // shows a TAR, under the plain C locale, in which no conversion applies), and a ZIP entry whose
    // name libarchive gives in another form (composed, or with slashes for backslashes) takes its central
    // directory record's bytes. composedName turns such
    // a name into the form a listing shows. headerWarning() then stays empty for a TAR, which warns of
    // every non-ASCII name it leaves unconverted.
    void keepStoredNames();
    // What libarchive warned about while reading the last header (a pax attribute it rejected, a name it
    // could not convert): the entry is still read, but the caller reports the warning with it.
    const std::optional<std::string>& headerWarning() const { return headerWarning_; }
    // Skips the current entry's data. Throws ArchiveError: cancelled when `stop` is requested while
    // the data of an entry in a compressed stream is passed over (that means decompressing it, which
    // can take long; see skipCompressed), passwordRequired{false} or failed.
    void skip(std::stop_token stop = {});

    using ChunkStep = std::function<void(const char* data, size_t size)>;
    // Reads the current entry's data through `buffer`, handing every chunk to `step`. Throws
    // ArchiveError: cancelled when `stop` is requested, passwordRequired{wrong} or failed; a
    // verification failure (CRC or size mismatch, libarchive's ARCHIVE_WARN) fails with its text.
    // Up to 64 ARCHIVE_RETRY results per entry are tolerated.
    void readData(std::span<char> buffer, const ChunkStep& step, std::stop_token stop = {});

    using BlockStep = std::function<void(const char* data, size_t size, int64_t offset)>;
    // Reads the current entry's data block by block as libarchive holds it, each with its offset in
    // the entry: a gap before a block is a hole of a sparse entry, never handed over as zeros. The
    // same errors, retries and cancellation as readData.
    void readBlocks(const BlockStep& step, std::stop_token stop = {});

    std::optional<Date> modified(archive_entry* entry) const;
    static std::optional<std::string> symlinkTarget(archive_entry* entry);
    std::vector<int> filterCodes() const;
    std::vector<std::string> filterNames() const; // "none" left out
    bool isRaw() const;                           // the input is one compressed stream
    bool isZip() const;                           // the archive is a ZIP
    int64_t compressedBytesConsumed() const;      // archive_filter_bytes(a, -1)

    archive* handle() const { return a_; }
    archive_entry* entry() const { return entry_; }
    const std::filesystem::path& url() const { return url_; }
    // The files of the set `url` belongs to, found once when the reader opens (MultiPart::parts).
    const std::vector<std::filesystem::path>& parts() const { return parts_; }

    // After the last header of a reader that checks the whole stream: reads the compressed stream to
    // its end, past what the format needed, so that its trailer is verified too. Throws
    // ArchiveError::failed with the damage found, cancelled, or the platform's file error.
    void finish(std::stop_token stop = {});

    // Closes and frees the handle; later calls do nothing.
    void close();

private:
    struct ContentOnly {};
    // A second handle on the same files that reads only the decompressed stream, as one raw entry.
    Reader(const Reader& whole, ContentOnly);
    // Opens the handle: every format, or with `contentOnly` the raw one alone. Throws ArchiveError.
    void open(const std::optional<std::string>& password, bool contentOnly);
    bool isCompressed() const; // a compression filter was found
    // Passes over the current entry's data in a compressed stream block by block, stopping between
    // blocks when `stop` is requested.
    void skipCompressed(const std::stop_token& stop);
    // Whether the decompressed stream holds nothing but zero bytes, as an empty TAR does.
    bool streamHoldsOnlyZeros() const;
    // Throws std::logic_error when the handle was already closed.
    void requireOpen() const;
    // Gives a ZIP entry that libarchive could not name its stored name; false when none was found.
    bool recoverZipName();
    // Gives a ZIP entry the name of its central directory record where libarchive gives another form of
    // it (composed, or with slashes for backslashes): only a name of the same normalised path is taken,
    // so that a directory out of step with the local headers changes nothing.
    void takeStoredZipName();
    // libarchive's next header, read under the plain C locale for a TAR keeping its stored names.
    int readNextHeader();
    bool isTar() const;
    struct DataBlock {
        const char* data = nullptr;
        size_t size = 0;
        int64_t offset = 0; // in the entry
    };
    // libarchive's result for the next block of the current entry's data, which is put in `block` when
    // the result is ARCHIVE_OK.
    int readBlock(DataBlock& block);
    // For a failed data read: counts an ARCHIVE_RETRY while fewer than 64 were met, else throws.
    void retryOrThrow(int64_t result, int& retries) const;

    archive* a_ = nullptr;
    std::unique_ptr<PartStream> partStream_; // owned; feeds a multi-part set or decoded content, outlives a_
    std::filesystem::path url_;
    std::vector<std::filesystem::path> parts_; // the files of the set `url_` belongs to
    archive_entry* entry_ = nullptr;
    int64_t headersRead_ = 0;
    bool checkWholeStream_ = false;
    bool compressed_ = false; // isCompressed(), found when the handle opens
    std::optional<std::string> headerWarning_;
    bool closed_ = false;
    // A ZIP's stored names in reading order, read once when a header comes without a usable name.
    std::optional<std::vector<std::string>> zipNames_;
    bool keepStoredNames_ = false;
    bool plainLocaleHeaders_ = false; // a TAR's headers are read under plain C
    // keepStoredNames only: a ZIP's stored names that libarchive may give otherwise, by reading position
    // (zipUnusualNamesInReadingOrder), read with the first header.
    std::optional<std::map<size_t, std::string>> zipStoredNames_;
};

} // namespace ArchiveEngine
