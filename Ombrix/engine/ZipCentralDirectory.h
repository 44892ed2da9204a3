#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "OutFormat.h"

using ZipSizeTable = std::unordered_map<std::string, int64_t>;

// Reads the compressed size of every entry from a ZIP file's central directory (ZIP64 included),
// keyed by normalised entry path in its stored bytes (UTF-8 or not); a later record of the same path
// wins. Returns nothing when the end
// of the file holds no usable central directory, and a partial table when the directory is damaged.
// Never throws; reads at most the 65,557-byte tail, a 56-byte ZIP64 record and the directory itself
// (bounded at 0x1FFFFFFF bytes).
std::optional<ZipSizeTable> zipCompressedSizes(const std::filesystem::path& url);

// The stored names of a ZIP file's entries in the order libarchive reads them (the order of their
// local headers; one entry per local header). Nothing when the file holds no usable central directory.
// Never throws.
std::optional<std::vector<std::string>> zipNamesInReadingOrder(const std::filesystem::path& url);

// The stored names of a ZIP file's entries that libarchive may give in another form (names with a byte
// above 0x7F, which it composes when they are flagged UTF-8, and names holding a backslash, which it
// turns into a slash), keyed by their position in the same reading order. Nothing when the file holds no
// usable central directory. Never throws.
std::optional<std::map<size_t, std::string>> zipUnusualNamesInReadingOrder(const std::filesystem::path& url);

// The compression method of a ZIP file's entries in the same reading order (0 stored, 8 deflated, …);
// for an entry encrypted with WinZip AES, the method its data was compressed with before encryption.
// Nothing when the file holds no usable central directory. Never throws.
std::optional<std::vector<uint16_t>> zipMethodsInReadingOrder(const std::filesystem::path& url);

// How one ZIP entry's data is stored: the method as zipMethodsInReadingOrder gives it, and its
// encryption (nothing: none; WinZip AES of any strength is aes256).
struct ZipEntryCoding {
    uint16_t dataMethod = 0;
    std::optional<ZipEncryption> encryption;
};
// The coding of a ZIP file's entries in the same reading order. Nothing when the file holds no usable
// central directory. Never throws.
std::optional<std::vector<ZipEntryCoding>> zipCodingsInReadingOrder(const std::filesystem::path& url);

// How a ZIP file's entries are encrypted: AES-256 when any entry uses WinZip AES, ZipCrypto when
// entries are encrypted otherwise, nothing when no entry is encrypted (or no central directory can be
// read). Never throws.
std::optional<ZipEncryption> zipEncryption(const std::filesystem::path& url);
// The same for a ZIP stored as the parts of a multi-part set (in part order), read as one file.
std::optional<ZipSizeTable> zipCompressedSizes(const std::vector<std::filesystem::path>& parts);

// Where a ZIP file's central directory and end records lie, as offsets from the start of the file.
struct ZipDirectoryPlace {
    uint64_t directoryOffset = 0;
    uint64_t directorySize = 0;
    uint64_t entryCount = 0;
    uint64_t endRecordOffset = 0;              // the end of central directory record
    std::optional<uint64_t> zip64RecordOffset; // the ZIP64 end record its locator points at, when read
};

// The place of a ZIP file's central directory; nothing when the end of the file holds no usable one.
// Never throws.
std::optional<ZipDirectoryPlace> zipDirectoryPlace(const std::filesystem::path& url);

// Hands each record of the central directory at `place` in the ZIP file `url` to `visit` whole (its 46
// fixed bytes, name, extra field and comment), in order, at most `place.entryCount`; a damaged record
// ends the walk. Reads through a fixed window, whatever the directory's size. Throws
// std::filesystem::filesystem_error when the file cannot be read, and what `visit` throws.
void forEachZipDirectoryRecord(const std::filesystem::path& url, const ZipDirectoryPlace& place,
                               const std::function<void(std::span<const char> record)>& visit);
