#pragma once

#include "GzipDecoder.h"
#include "PartFile.h"

#include <archive.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace ArchiveEngine {

// The parts of a multi-part set read as one continuous, seekable byte stream through libarchive's
// client callbacks. libarchive 3.6's own multi-file reader (archive_read_open_filenames) frees a
// compression filter's private state as if it were a file when a part ends while the filters are being
// chosen (any compressed set whose first part is shorter than the 64 KiB block), so the engine feeds
// the parts itself and libarchive sees a single file.
class PartStream {
public:
    explicit PartStream(std::vector<std::filesystem::path> parts, size_t blockSize);
    PartStream(const PartStream&) = delete;
    PartStream& operator=(const PartStream&) = delete;

    ~PartStream();

    // Hands libarchive the decoded content of a gzip stream instead of the stream itself (call before
    // open), so that every member's trailer is verified; the stream is then read in order only.
    void decodeGzip() { gzip_.emplace(); }
    // The same for every other compression (bzip2, xz, …), decoded by a second libarchive handle whose
    // own checks run on the trailer once finishDecoding reads it to its end. Returns false, and leaves
    // the stream as it was, when the parts are not compressed or cannot be read.
    bool decodeWithFilters();
    // Whether libarchive is handed decoded content, and the filter codes of the decoding (none left out).
    bool decodes() const { return gzip_ || inner_; }
    std::vector<int> decodedFilterCodes() const;
    std::vector<std::string> decodedFilterNames() const;

    // Registers the callbacks on `a` and opens it (archive_read_open1); returns libarchive's result.
    // The stream must outlive `a`.
    int open(archive* a);

    // Bytes of the parts read so far (by the decoding handle, when there is one).
    int64_t position() const;

    // When decoding gzip: decodes what libarchive left unread to the end of the stream, so that the last
    // trailer is verified, and returns the damage found, if any. Throws ArchiveError::cancelled when
    // `stop` is requested and std::filesystem::filesystem_error when a part cannot be read.
    std::optional<std::string> finishDecoding(std::stop_token stop);

private:
    static int onOpen(archive* a, void* self);
    static la_ssize_t onRead(archive* a, void* self, const void** buffer);
    static la_int64_t onSkip(archive* a, void* self, la_int64_t request);
    static la_int64_t onSeek(archive* a, void* self, la_int64_t offset, int whence);
    static int onClose(archive* a, void* self);

    // Reads the next block of the parts into `block`; 0 at the end. Throws filesystem_error.
    size_t readBlock(std::vector<char>& block);
    // Gives the decoder its next input when it needs some, and tells it when the input has ended.
    void feedDecoder();
    la_ssize_t readDecoded(archive* a);
    la_ssize_t readInner(archive* a, const void** buffer);
    void closeInner();

    std::vector<std::filesystem::path> parts_;
    std::optional<PartFile> file_; // from the open callback on
    std::vector<char> block_;
    int64_t position_ = 0;
    std::optional<GzipDecoder> gzip_;
    std::vector<char> input_;                 // compressed bytes being decoded
    std::unique_ptr<PartStream> innerSource_; // owned; feeds `inner_` a multi-part set
    archive* inner_ = nullptr;                // owned; the decoding handle of decodeWithFilters
};

} // namespace ArchiveEngine
