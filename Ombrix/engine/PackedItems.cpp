/*
 * Packs listing items into text blocks and fixed-size records, and reads them back in the order
 * added. No offset is stored per item: forEach finds each text by adding up the lengths before it,
 * so add and forEach must agree on the layout byte for byte. Packed sizes stay in a separate
 * vector that remains empty until one is known.
 */
#include "PackedItems.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes the non-empty components of `path` joined by "/" to `out`; returns how many bytes it wrote.
size_t writeCleaned(std::string_view path, char* out) {
    size_t written = 0;
    size_t at = 0;
    // The result is never longer than `path`, which add relies on when it reserves room. For
    // "a//b/" the pass at offset 2 finds an empty component and writes nothing, and the result is
    // "a/b", 3 bytes.
    while (at < path.size()) {
        const size_t end = std::min(path.find('/', at), path.size());
        if (end > at) {
            if (written > 0)
                out[written++] = '/';
            std::memcpy(out + written, path.data() + at, end - at);
            written += end - at;
        }
        at = end + 1;
    }
    return written;
}

} // namespace

// Does not count the room as used; add does that once it knows the cleaned length. A text longer
// than blockSize gets a block of its own size, so no item is split between blocks.
char* PackedItems::reserveText(size_t length) {
    if (blocks_.empty() || lastBlockCapacity_ - blockUsed_.back() < length) {
        lastBlockCapacity_ = std::max(blockSize, length);
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(lastBlockCapacity_));
        blockUsed_.push_back(0);
    }
    return blocks_.back().get() + blockUsed_.back();
}

void PackedItems::add(const ArchiveItem& item) {
    const std::string_view symlink = item.symlink ? std::string_view(*item.symlink) : std::string_view();
    char* text = reserveText(1 + item.path.size() + symlink.size());
    text[0] = static_cast<char>((item.isDirectory ? directory : 0) | (item.isEncrypted ? encrypted : 0) |
                                (item.modified ? hasModified : 0) | (item.symlink ? hasSymlink : 0));
    const size_t pathLength = writeCleaned(item.path, text + 1);
    if (!symlink.empty()) // an absent link's view has no data to copy from
        std::memcpy(text + 1 + pathLength, symlink.data(), symlink.size());
    blockUsed_.back() += 1 + pathLength + symlink.size();

    // Item 4096 opens the second chunk and becomes its record 0.
    if (count_ % recordsPerChunk == 0)
        records_.push_back(std::make_unique_for_overwrite<Record[]>(recordsPerChunk));
    records_.back()[count_ % recordsPerChunk] =
        Record{item.size, item.modified ? item.modified->time_since_epoch().count() : 0,
               static_cast<uint32_t>(pathLength), static_cast<uint32_t>(symlink.size())};
    if (item.packed || !packed_.empty()) {
        // If the fourth item is the first with a packed size, this adds three absent entries
        // before it. Later calls change nothing, as the vector already has `count_` entries.
        packed_.resize(count_); // the items before the first packed size have none
        packed_.push_back(item.packed);
    }
    ++count_;
}

void PackedItems::forEach(const std::function<void(const Item&)>& visit) const {
    size_t block = 0;
    size_t at = 0;
    for (size_t index = 0; index < count_; ++index) {
        // One step is enough, since every block holds at least the flag byte of one item.
        if (at == blockUsed_[block]) { // the next text did not fit into this block
            ++block;
            at = 0;
        }
        const Record& record = records_[index / recordsPerChunk][index % recordsPerChunk];
        const char* text = blocks_[block].get() + at;
        const auto flags = static_cast<unsigned char>(text[0]);
        Item item;
        item.path = {text + 1, record.pathLength};
        item.size = record.size;
        item.packed = packed_.empty() ? std::nullopt : packed_[index];
        // The flag decides, not the value: a stored 0 may be a real date, and a link of length 0
        // may still be present.
        if (flags & hasModified)
            item.modified = Date(std::chrono::seconds(record.modified));
        item.isDirectory = flags & directory;
        item.isEncrypted = flags & encrypted;
        if (flags & hasSymlink)
            item.symlink = std::string_view(text + 1 + record.pathLength, record.symlinkLength);
        at += 1 + record.pathLength + record.symlinkLength;
        visit(item);
    }
}

void PackedItems::fillPacked(const std::function<std::optional<int64_t>(std::string_view path)>& lookup) {
    // Filled apart from `packed_`, which forEach still reads during the loop. If `lookup` throws,
    // the old sizes remain.
    std::vector<std::optional<int64_t>> filled(count_);
    size_t index = 0;
    forEach([&](const Item& item) {
        const std::optional<int64_t> found = item.isDirectory ? std::nullopt : lookup(item.path);
        filled[index] = found ? found : item.packed;
        ++index;
    });
    packed_ = std::move(filled);
}
