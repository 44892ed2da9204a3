#include "PartStream.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ArchiveEngine {

PartStream::PartStream(std::vector<std::filesystem::path> parts, size_t blockSize)
    : parts_(std::move(parts)), block_(blockSize) {}

PartStream::~PartStream() {
    if (fd_ >= 0)
        ::close(fd_);
}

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
    return static_cast<PartStream*>(self)->measure(a);
}

la_ssize_t PartStream::onRead(archive* a, void* self, const void** buffer) {
    return static_cast<PartStream*>(self)->read(a, buffer);
}

la_int64_t PartStream::onSkip(archive*, void* self, la_int64_t request) {
    auto* stream = static_cast<PartStream*>(self);
    const int64_t skipped = std::clamp<int64_t>(request, 0, stream->starts_.back() - stream->position_);
    stream->position_ += skipped;
    return skipped;
}

la_int64_t PartStream::onSeek(archive* a, void* self, la_int64_t offset, int whence) {
    auto* stream = static_cast<PartStream*>(self);
    const int64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? stream->position_
                                              : stream->starts_.back();
    const int64_t target = base + offset;
    if (target < 0) {
        archive_set_error(a, EINVAL, "Seek before the start of the archive");
        return ARCHIVE_FATAL;
    }
    stream->position_ = target;
    return target;
}

int PartStream::onClose(archive*, void* self) {
    auto* stream = static_cast<PartStream*>(self);
    if (stream->fd_ >= 0)
        ::close(stream->fd_);
    stream->fd_ = -1;
    return ARCHIVE_OK;
}

int PartStream::measure(archive* a) {
    starts_.assign(1, 0);
    for (const auto& part : parts_) {
        struct stat info {};
        if (::stat(part.c_str(), &info) != 0) {
            archive_set_error(a, errno, "Failed to open '%s'", part.c_str());
            return ARCHIVE_FATAL;
        }
        starts_.push_back(starts_.back() + static_cast<int64_t>(info.st_size));
    }
    return selectPart(a, 0) ? ARCHIVE_OK : ARCHIVE_FATAL;
}

bool PartStream::selectPart(archive* a, size_t index) {
    if (fd_ >= 0 && current_ == index)
        return true;
    if (fd_ >= 0)
        ::close(fd_);
    current_ = index;
    fd_ = ::open(parts_[index].c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        archive_set_error(a, errno, "Failed to open '%s'", parts_[index].c_str());
    return fd_ >= 0;
}

la_ssize_t PartStream::read(archive* a, const void** buffer) {
    *buffer = block_.data();
    if (position_ >= starts_.back())
        return 0;
    // The part holding `position_`: the last one that starts at or before it (empty parts skipped).
    const auto after = std::upper_bound(starts_.begin(), starts_.end() - 1, position_);
    const auto index = static_cast<size_t>(after - starts_.begin() - 1);
    if (!selectPart(a, index))
        return ARCHIVE_FATAL;
    const int64_t wanted =
        std::min<int64_t>(static_cast<int64_t>(block_.size()), starts_[index + 1] - position_);
    const ssize_t got = ::pread(fd_, block_.data(), static_cast<size_t>(wanted), position_ - starts_[index]);
    if (got < 0) {
        archive_set_error(a, errno, "Error reading '%s'", parts_[index].c_str());
        return ARCHIVE_FATAL;
    }
    if (got == 0) {
        archive_set_error(a, EIO, "'%s' became shorter while it was read", parts_[index].c_str());
        return ARCHIVE_FATAL;
    }
    position_ += got;
    return got;
}

} // namespace ArchiveEngine
