/*
 * Feeds an archive file to libarchive through callbacks that share one descriptor and one block
 * buffer. open() registers them with this object as their context, and libarchive then calls them
 * as it needs data. The descriptor is closed by the close callback or, failing that, by the
 * destructor.
 */
#include "PeekArchiveInput.h"

#include "PeekBudgetMeter.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

PeekArchiveInput::PeekArchiveInput(PeekBudgetMeter& meter)
    : meter_(meter), block_(std::make_unique_for_overwrite<char[]>(blockSize)) {}

PeekArchiveInput::~PeekArchiveInput() {
    if (fd_ >= 0)
        ::close(fd_);
}

int PeekArchiveInput::open(archive* reader, const QByteArray& path) {
    fd_ = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return ARCHIVE_FATAL;
    // The callbacks must be in place before archive_read_open1, which may already read through
    // them to recognise the format.
    archive_read_set_callback_data(reader, this);
    archive_read_set_read_callback(reader, &PeekArchiveInput::read);
    archive_read_set_skip_callback(reader, &PeekArchiveInput::skip);
    archive_read_set_seek_callback(reader, &PeekArchiveInput::seek);
    archive_read_set_close_callback(reader, &PeekArchiveInput::close);
    return archive_read_open1(reader);
}

// Each call overwrites the same buffer, so a block is valid only until the next read. A length of
// 0 tells libarchive that the file has ended, and -1 that the read failed.
la_ssize_t PeekArchiveInput::read(archive* reader, void* self, const void** block) {
    auto* input = static_cast<PeekArchiveInput*>(self);
    if (input->meter_.isSpent(reader)) {
        archive_set_error(reader, ECANCELED, "The preview's budget is spent");
        return -1;
    }
    ssize_t length;
    // A signal can interrupt the call before any byte arrives; that is no error, so the read is
    // repeated.
    do
        length = ::read(input->fd_, input->block_.get(), blockSize);
    while (length < 0 && errno == EINTR);
    if (length < 0) {
        archive_set_error(reader, errno, "Cannot read the archive");
        return -1;
    }
    *block = input->block_.get();
    return length;
}

// Moves forward without reading; libarchive reads what it cannot skip this way.
la_int64_t PeekArchiveInput::skip(archive*, void* self, la_int64_t request) {
    auto* input = static_cast<PeekArchiveInput*>(self);
    const off_t start = ::lseek(input->fd_, 0, SEEK_CUR);
    const off_t end = ::lseek(input->fd_, 0, SEEK_END);
    if (start < 0 || end < 0)
        return 0;
    // lseek would go past the end of the file without complaint, so the target is held at the end.
    // From position 100 in a file of 1000 bytes, a request for 2000 moves, and reports, 900.
    const off_t target = request < end - start ? start + request : end;
    return ::lseek(input->fd_, target, SEEK_SET) < 0 ? 0 : target - start;
}

la_int64_t PeekArchiveInput::seek(archive*, void* self, la_int64_t offset, int whence) {
    const off_t position = ::lseek(static_cast<PeekArchiveInput*>(self)->fd_, offset, whence);
    return position < 0 ? ARCHIVE_FATAL : position;
}

int PeekArchiveInput::close(archive*, void* self) {
    auto* input = static_cast<PeekArchiveInput*>(self);
    if (input->fd_ >= 0)
        ::close(input->fd_);
    // Marks the descriptor as closed, so the destructor does not close a number that may since
    // belong to another file.
    input->fd_ = -1;
    return ARCHIVE_OK;
}
