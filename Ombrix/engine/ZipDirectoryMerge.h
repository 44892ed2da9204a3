#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ArchiveEngine {

// Where a run of one ZIP stream's bytes landed in the file that several streams write in turns.
struct StreamSegment {
    uint64_t streamOffset = 0; // in the stream's own count of bytes
    uint64_t fileOffset = 0;
    uint64_t length = 0;
};

// The part of one ZIP stream's output that its writer produced at the end: its central directory
// records followed by its end records, and the segments its entries were written in, in the order
// of the stream's offsets.
struct ZipStreamEnd {
    std::string directory;
    std::vector<StreamSegment> segments;
};

// One central directory with its end records for a ZIP file whose entries several ZIP streams wrote
// into it in turns: every stream's records, their local header offsets moved from the stream's count to
// the file's (a ZIP64 extra field added where an offset grows past 4 GiB), in the order of the local
// headers in the file, then the end records (with the ZIP64 end record and its locator when the entry
// count, the directory's size or its offset needs them, and no comment). `directoryOffset` is where the
// directory goes: the end of the entries. Throws std::runtime_error when a stream's directory cannot be
// read or an offset lies outside its segments.
std::string mergedZipDirectory(const std::vector<ZipStreamEnd>& streams, uint64_t directoryOffset);

} // namespace ArchiveEngine
