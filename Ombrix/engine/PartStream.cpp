#include "PartStream.h"

#include <algorithm>
#include <cerrno>

namespace ArchiveEngine {

PartStream::PartStream(std::vector<std::filesystem::path> parts, size_t blockSize)
    : parts_(std::move(parts)), block_(blockSize) {}

int PartStream::open(archive* a) {
    archive_read_set_callback_data(a, this);
    archive_read_set_open_callback(a, &PartStream::onOpen);
    archive_read_set_read_callback(a, &PartStream::onRead);
    archive_read_set_skip_callback(a, &PartStream::onSkip);
    archive_read_set_seek_callback(a, &PartStream::onSeek);
    archive_read_set_close_callback(a, &PartStream::onClose);
    return archive_read_open1(a);
}

int PartStream::onOpen(archive* a, void* self) {
    auto* stream = static_cast<PartStream*>(self);
    try {
        stream->file_.emplace(stream->parts_);
    } catch (const std::filesystem::filesystem_error& error) {
        archive_set_error(a, error.code().value(), "Failed to open '%s'", error.path1().c_str());
        return ARCHIVE_FATAL;
    }
    return ARCHIVE_OK;
}

la_ssize_t PartStream::onRead(archive* a, void* self, const void** buffer) {
    auto* stream = static_cast<PartStream*>(self);
    *buffer = stream->block_.data();
    if (stream->position_ >= stream->file_->size())
        return 0;
    size_t got = 0;
    try {
        stream->file_->seek(stream->position_);
        got = stream->file_->read(stream->block_);
    } catch (const std::filesystem::filesystem_error& error) {
        archive_set_error(a, error.code().value(), "Error reading '%s'", error.path1().c_str());
        return ARCHIVE_FATAL;
    }
    if (got == 0) {
        archive_set_error(a, EIO, "A part became shorter while it was read");
        return ARCHIVE_FATAL;
    }
    stream->position_ += static_cast<int64_t>(got);
    return static_cast<la_ssize_t>(got);
}

la_int64_t PartStream::onSkip(archive*, void* self, la_int64_t request) {
    auto* stream = static_cast<PartStream*>(self);
    const int64_t skipped = std::clamp<int64_t>(request, 0, stream->file_->size() - stream->position_);
    stream->position_ += skipped;
    return skipped;
}

la_int64_t PartStream::onSeek(archive* a, void* self, la_int64_t offset, int whence) {
    auto* stream = static_cast<PartStream*>(self);
    const int64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? stream->position_
                                              : stream->file_->size();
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
