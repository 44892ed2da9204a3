#pragma once

#include "ArchiveTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// A listing's items held compactly, for archives of hundreds of thousands of entries: every path and
// link target one after another in large blocks of text that never move, the other fields in small
// fixed records. Filled and read back in the same order. A folder tree built from it (Node::buildPacked)
// takes its text over, so that each path is stored once from the listing to the archive window.
class PackedItems {
public:
    // One item as read back; its texts are views into the blocks.
    struct Item {
        std::string_view path; // cleaned: the components of the path as given, empty ones dropped
        int64_t size = 0;
        std::optional<int64_t> packed;
        std::optional<Date> modified;
        bool isDirectory = false;
        bool isEncrypted = false;
        std::optional<std::string_view> symlink;
    };

    // The blocks of text, for whoever keeps views into them beyond the life of this object.
    using Text = std::vector<std::unique_ptr<char[]>>;

    PackedItems() = default;
    PackedItems(PackedItems&&) = default;
    PackedItems& operator=(PackedItems&&) = default;

    // Appends `item`, its path cleaned: split at "/", empty components dropped, joined with "/" again.
    void add(const ArchiveItem& item);
    size_t size() const { return count_; }

    // Calls `visit` with every item, in the order added.
    void forEach(const std::function<void(const Item&)>& visit) const;

    // Gives every item that is not a directory the packed size `lookup` finds for its path, if any.
    void fillPacked(const std::function<std::optional<int64_t>(std::string_view path)>& lookup);

    // Hands the blocks over; the views of forEach stay valid as long as they live. Nothing else may be
    // asked of this object afterwards.
    Text takeText() { return std::move(blocks_); }

private:
    // Each item's text begins with a byte of these flags, then its path, then its link target.
    enum Flag : unsigned char { directory = 1, encrypted = 2, hasModified = 4, hasSymlink = 8 };
    struct Record {
        int64_t size;
        int64_t modified; // seconds since 1970, when the flags say so
        uint32_t pathLength;
        uint32_t symlinkLength;
    };
    static constexpr size_t recordsPerChunk = 4096;
    static constexpr size_t blockSize = 1 << 20;

    // Room for `length` more bytes of text; a new block when the last one has too little left.
    char* reserveText(size_t length);

    Text blocks_;
    std::vector<size_t> blockUsed_; // bytes of text in each block
    size_t lastBlockCapacity_ = 0;
    std::vector<std::unique_ptr<Record[]>> records_; // chunks of recordsPerChunk, never moved
    std::vector<std::optional<int64_t>> packed_;     // one per item once any has a packed size, else empty
    size_t count_ = 0;
};
