#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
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

// How a ZIP file's entries are encrypted: AES-256 when any entry uses WinZip AES, ZipCrypto when
// entries are encrypted otherwise, nothing when no entry is encrypted (or no central directory can be
// read). Never throws.
std::optional<ZipEncryption> zipEncryption(const std::filesystem::path& url);
// The same for a ZIP stored as the parts of a multi-part set (in part order), read as one file.
std::optional<ZipSizeTable> zipCompressedSizes(const std::vector<std::filesystem::path>& parts);
