#pragma once

#include <cstddef>
#include <cstdint>

// Layout of the ZIP application note's records that the engine reads and rewrites itself (local headers,
// data descriptors, the central directory and its end records); all numbers little-endian.
namespace ZipRecordLayout {

inline constexpr uint32_t localSignature = 0x04034B50;    // a local file header
inline constexpr uint32_t descriptorSignature = 0x08074B50; // a data descriptor
inline constexpr uint32_t headerSignature = 0x02014B50;   // a central directory record
inline constexpr uint32_t endSignature = 0x06054B50;      // the end of central directory record
inline constexpr uint32_t zip64EndSignature = 0x06064B50; // the ZIP64 end record
inline constexpr uint32_t locatorSignature = 0x07064B50;  // the ZIP64 end locator
inline constexpr size_t localHeaderSize = 30;             // the fixed part of a local file header
inline constexpr size_t headerSize = 46;                  // the fixed part of a central directory record
inline constexpr size_t localFlagsAt = 6;                 // the flags, in a local file header
inline constexpr size_t localNameLengthAt = 26;           // …then the extra field's length
inline constexpr size_t localExtraLengthAt = 28;
inline constexpr size_t recordFlagsAt = 8;                // the flags, in a central directory record
inline constexpr size_t recordMethodAt = 10;              // the method, in a central directory record
inline constexpr size_t recordNameLengthAt = 28; // …then the extra field's length and the comment's
inline constexpr size_t recordExtraLengthAt = 30;
inline constexpr size_t recordCommentLengthAt = 32;
inline constexpr uint16_t aesMethod = 99;                 // WinZip AES
inline constexpr size_t endRecordSize = 22;
inline constexpr size_t endCommentLengthAt = 20;         // the archive comment's length, in the end record
inline constexpr uint64_t largestDirectory = 0x1FFFFFFF; // the largest central directory libarchive reads
inline constexpr size_t locatorSize = 20; // just before the end record
inline constexpr size_t zip64RecordSize = 56;
inline constexpr uint16_t zip64ExtraId = 0x0001;
inline constexpr uint32_t escape32 = 0xFFFFFFFF; // "see the ZIP64 fields"
inline constexpr uint16_t escape16 = 0xFFFF;

} // namespace ZipRecordLayout
