#pragma once

#include "OutFormat.h"

#include <cstdint>
#include <filesystem>
#include <optional>

// What the create/convert sheet asks for: built by the sheet, consumed by AppModel::create and
// ArchiveActions::convert.
struct CreateRequest {
    std::filesystem::path outURL;     // the archive file to write (the sheet has made the name unique)
    WriterSpec spec;                  // format, level, optional password, ZIP encryption
    bool excludeJunk = true;          // leave junk files out of the new archive
    bool openAfter = false;           // open the result as a new session once written
    std::optional<int64_t> splitSize; // part size in bytes; none: no splitting
    bool operator==(const CreateRequest&) const = default;
};
