/*
 * Feeds the parts of an archive to libarchive through callbacks, either as they are or decoded on
 * the way. Decoding is done by the gzip decoder or by a second, inner libarchive reader that sees
 * the content as one raw entry. The decoding has to be chosen before open, which registers
 * callbacks accordingly. `position_` is the shared read offset in the set: skips and seeks only
 * change it, and the next block is read from there. After the last entry, finishDecoding runs
 * through what is left to find late damage.
 */
#include "PartStream.h"

#include "ArchiveError.h"

#include <algorithm>
#include <cerrno>

namespace ArchiveEngine {

PartStream::PartStream(std::vector<std::filesystem::path> parts, size_t blockSize)
    : parts_(std::move(parts)), block_(blockSize) {}

PartStream::~PartStream() {
    closeInner();
}

// The reader must go before `innerSource_`: freeing it closes it, which calls onClose on that very
// object when there are several parts.
void PartStream::closeInner() {
    if (inner_)
        archive_read_free(inner_); // closes it first
    inner_ = nullptr;
    innerSource_.reset();
}

// Returns true only when at least one filter really decodes the content; otherwise the inner
// reader is closed again and the stream delivers the parts unchanged. `parts_` must not be empty.
bool PartStream::decodeWithFilters() {
    inner_ = archive_read_new();
    if (!inner_)
        return false;
    archive_read_support_filter_all(inner_);
    archive_read_support_format_raw(inner_);
    int result = ARCHIVE_FATAL;
    if (parts_.size() < 2) {
        result = archive_read_open_filename(inner_, parts_.front().c_str(), block_.size());
    } else {
        // A plain stream over the same parts, without a decoder of its own, joins them for the
        // inner reader.
        innerSource_ = std::make_unique<PartStream>(parts_, block_.size());
        result = innerSource_->open(inner_);
    }
    archive_entry* entry = nullptr;
    // The header has to be read before readInner can ask for the raw entry's data.
    if (result != ARCHIVE_OK || archive_read_next_header(inner_, &entry) != ARCHIVE_OK ||
        decodedFilterCodes().empty()) {
        closeInner();
        return false;
    }
    return true;
}

std::vector<int> PartStream::decodedFilterCodes() const {
    if (gzip_)
        return {ARCHIVE_FILTER_GZIP};
    std::vector<int> codes;
    // libarchive's list ends with an entry for the data source itself, whose code is
    // ARCHIVE_FILTER_NONE. For gzip content the list is gzip, none, and only gzip is kept.
    for (int i = 0; inner_ && i < archive_filter_count(inner_); ++i)
        if (archive_filter_code(inner_, i) != ARCHIVE_FILTER_NONE)
            codes.push_back(archive_filter_code(inner_, i));
    return codes;
}

std::vector<std::string> PartStream::decodedFilterNames() const {
    if (gzip_)
        return {"gzip"};
    std::vector<std::string> names;
    for (int i = 0; inner_ && i < archive_filter_count(inner_); ++i)
        if (archive_filter_code(inner_, i) != ARCHIVE_FILTER_NONE && archive_filter_name(inner_, i))
            names.emplace_back(archive_filter_name(inner_, i));
    return names;
}

int64_t PartStream::position() const {
    // Filter -1 is the one next to the data source, so this counts compressed bytes consumed.
    // readInner leaves `position_` alone, so it would not show the progress.
    return inner_ ? archive_filter_bytes(inner_, -1) : position_;
}

// `a` keeps a pointer to this stream, which must stay alive and in place until `a` is closed.
int PartStream::open(archive* a) {
    archive_read_set_callback_data(a, this);
    archive_read_set_open_callback(a, &PartStream::onOpen);
    archive_read_set_read_callback(a, &PartStream::onRead);
    if (!decodes()) { // decoded content can only be read in order
        archive_read_set_skip_callback(a, &PartStream::onSkip);
        archive_read_set_seek_callback(a, &PartStream::onSeek);
    }
    archive_read_set_close_callback(a, &PartStream::onClose);
    return archive_read_open1(a);
}

int PartStream::onOpen(archive* a, void* self) {
    auto* stream = static_cast<PartStream*>(self);
    // Exceptions must not pass through libarchive's C code, so a failure becomes an error set on
    // `a`.
    try {
        stream->file_.emplace(stream->parts_);
    } catch (const std::filesystem::filesystem_error& error) {
        archive_set_error(a, error.code().value(), "Failed to open '%s'", error.path1().c_str());
        return ARCHIVE_FATAL;
    }
    // Compressed input needs its own buffer, because `block_` receives the decoded output.
    if (stream->gzip_)
        stream->input_.resize(stream->block_.size());
    return ARCHIVE_OK;
}

// A return of 0 tells libarchive that the data has ended, so each branch returns it only for a
// real end and reports failures as ARCHIVE_FATAL. readInner replaces `*buffer` with a pointer into
// the inner reader's memory, which saves a copy.
la_ssize_t PartStream::onRead(archive* a, void* self, const void** buffer) {
    auto* stream = static_cast<PartStream*>(self);
    *buffer = stream->block_.data();
    try {
        if (stream->gzip_)
            return stream->readDecoded(a);
        if (stream->inner_)
            return stream->readInner(a, buffer);
        // The end is ruled out first, so an empty read below can only mean that a part shrank.
        if (stream->position_ >= stream->file_->size())
            return 0;
        const size_t got = stream->readBlock(stream->block_);
        if (got == 0) {
            archive_set_error(a, EIO, "A part became shorter while it was read");
            return ARCHIVE_FATAL;
        }
        return static_cast<la_ssize_t>(got);
    } catch (const std::filesystem::filesystem_error& error) {
        archive_set_error(a, error.code().value(), "Error reading '%s'", error.path1().c_str());
        return ARCHIVE_FATAL;
    }
}

size_t PartStream::readBlock(std::vector<char>& block) {
    file_->seek(position_);
    const size_t got = file_->read(block);
    position_ += static_cast<int64_t>(got);
    return got;
}

// Refills `input_` only when the decoder asks for more. An empty read means the parts are used up,
// and finish() tells the decoder so.
void PartStream::feedDecoder() {
    if (!gzip_->needsInput() || gzip_->ended())
        return;
    const size_t got = readBlock(input_);
    if (got == 0)
        gzip_->finish();
    else
        gzip_->give({input_.data(), got});
}

la_ssize_t PartStream::readDecoded(archive* a) {
    // A round may take in input without producing output. Returning its 0 would look like the end
    // of the data, so the loop goes on.
    for (;;) {
        feedDecoder();
        const size_t produced = gzip_->decode(block_);
        // Damaged data fails the read at once; a damaged trailer comes after the last byte of data and
        // is reported by finishDecoding, after the last entry, like the trailer of a stream left unread.
        if (gzip_->damage() && !gzip_->trailerDamaged()) {
            archive_set_error(a, EILSEQ, "%s", gzip_->damage()->c_str());
            return ARCHIVE_FATAL;
        }
        if (produced > 0)
            return static_cast<la_ssize_t>(produced);
        // Damage that gets this far is in the trailer, so the data itself is complete.
        if (gzip_->ended() || gzip_->damage())
            return 0;
    }
}

la_ssize_t PartStream::readInner(archive* a, const void** buffer) {
    size_t size = 0;
    la_int64_t offset = 0;
    const int result = archive_read_data_block(inner_, buffer, &size, &offset);
    if (result == ARCHIVE_EOF)
        return 0;
    if (result != ARCHIVE_OK) {
        const char* text = archive_error_string(inner_);
        archive_set_error(a, archive_errno(inner_), "%s", text ? text : "Unknown archive error");
        return ARCHIVE_FATAL;
    }
    return static_cast<la_ssize_t>(size);
}

// Returns the text of the damage found, or nothing. With gzip, call it before the outer reader is
// closed, because onClose drops the `file_` that feedDecoder reads from.
std::optional<std::string> PartStream::finishDecoding(std::stop_token stop) {
    // With an inner reader this loop ends only by returning or throwing, so the gzip part below is
    // for streams without one.
    while (inner_) {
        if (stop.stop_requested())
            throw ArchiveError::cancelled();
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int result = archive_read_data_block(inner_, &block, &size, &offset);
        if (result == ARCHIVE_EOF)
            return std::nullopt;
        if (result != ARCHIVE_OK) {
            const char* text = archive_error_string(inner_);
            return text ? text : "Unknown archive error";
        }
    }
    if (!gzip_)
        return std::nullopt;
    std::vector<char> discarded(block_.size()); // libarchive may still hold block_
    while (!gzip_->ended() && !gzip_->damage()) {
        if (stop.stop_requested())
            throw ArchiveError::cancelled();
        feedDecoder();
        gzip_->decode(discarded);
    }
    return gzip_->damage();
}

la_int64_t PartStream::onSkip(archive*, void* self, la_int64_t request) {
    auto* stream = static_cast<PartStream*>(self);
    // Stops at the end of the set: at 90 of 100 bytes, a request for 50 skips 10.
    const int64_t skipped = std::clamp<int64_t>(request, 0, stream->file_->size() - stream->position_);
    stream->position_ += skipped;
    return skipped;
}

la_int64_t PartStream::onSeek(archive* a, void* self, la_int64_t offset, int whence) {
    auto* stream = static_cast<PartStream*>(self);
    const int64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? stream->position_
                                              : stream->file_->size();
    // From the end of a 1000-byte set, an offset of -22 gives 978. A target past the end is
    // accepted, and the next onRead reports the end.
    const int64_t target = base + offset;
    if (target < 0) {
        archive_set_error(a, EINVAL, "Seek before the start of the archive");
        return ARCHIVE_FATAL;
    }
    stream->position_ = target;
    return target;
}

int PartStream::onClose(archive*, void* self) {
    static_cast<PartStream*>(self)->file_.reset();
    return ARCHIVE_OK;
}

} // namespace ArchiveEngine
