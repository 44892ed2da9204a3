#include "PartFile.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace ArchiveEngine {

PartFile::PartFile(std::vector<fs::path> parts) : parts_(std::move(parts)), starts_{0} {
    starts_.reserve(parts_.size() + 1);
    for (const fs::path& part : parts_)
        starts_.push_back(starts_.back() + static_cast<int64_t>(fs::file_size(part)));
}

size_t PartFile::read(std::span<char> buffer) {
    size_t done = 0;
    while (done < buffer.size() && position_ < size()) {
        // The part holding `position_`: the last one that starts at or before it (empty parts skipped).
        const auto after = std::upper_bound(starts_.begin(), starts_.end() - 1, position_);
        const auto index = static_cast<size_t>(after - starts_.begin() - 1);
        if (!file_.isOpen() || current_ != index) {
            file_ = openForReading(parts_[index]);
            current_ = index;
        }
        file_.seek(position_ - starts_[index]);
        const auto wanted = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(buffer.size() - done), starts_[index + 1] - position_));
        const size_t got = file_.read(buffer.subspan(done, wanted));
        if (got == 0) // the part became shorter while it was read
            break;
        done += got;
        position_ += static_cast<int64_t>(got);
    }
    return done;
}

} // namespace ArchiveEngine
