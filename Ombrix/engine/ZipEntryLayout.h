#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ArchiveEngine {

// Where one entry of a ZIP file lies, and its central directory record as stored.
struct ZipStoredEntry {
    uint64_t headerOffset = 0;  // its local header, in the file
    uint64_t dataOffset = 0;    // its data, just after the local header
    uint64_t end = 0;           // just after its data and its data descriptor, if any
    uint64_t recordedOffset = 0; // the local header offset its record holds (not moved by a prefix)
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint16_t flags = 0;           // general purpose flags, equal in record and local header
    std::string record;           // the whole central directory record (fixed part, name, extra, comment)

    std::string_view name() const;
    // Encrypted traditionally, with AES or with strong encryption, as libarchive tells it.
    bool isEncrypted() const { return (flags & 0x0041) != 0; }
};

// A ZIP file as the entries' bytes lie in it.
struct ZipLayout {
    uint64_t prefixSize = 0;  // the bytes before the first entry (a self-extractor's program), kept
    std::vector<ZipStoredEntry> entries; // in the order of their local headers, as libarchive reads them
    std::string comment;      // the archive's comment
};

// The layout of the ZIP file `url` as libarchive 3.6's seeking reader finds it: the last end record in
// the file's final 16 KiB (or the ZIP64 end record its locator names), the central directory searched
// forward from where it should begin (data put before the archive shifts it; that shift moves every
// recorded offset), its records read until an end record whatever count the end record gives, one
// entry per local header offset. Every record must agree with its local header (name, method, flags,
// CRC-32 and sizes, those of a data descriptor where the sizes follow the data), and the entries must
// lie one after another without overlapping, before the central directory. Nothing when any of that
// fails, or when the file cannot be read. Holds the directory's records in memory, never entry data.
// Never throws.
std::optional<ZipLayout> zipLayout(const std::filesystem::path& url);

// The central directory records of the ZIP file `url` as zipLayout finds them, in the directory's
// order, with their sizes and local header offsets but unchecked against the local headers (dataOffset
// and end stay 0): reads the file's tail and its directory only. Nothing when the directory cannot be
// found or a record is damaged. Never throws.
std::optional<std::vector<ZipStoredEntry>> zipDirectoryRecords(const std::filesystem::path& url);

} // namespace ArchiveEngine
