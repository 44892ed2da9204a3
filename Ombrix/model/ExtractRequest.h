#pragma once

#include "OutFormat.h"

#include <filesystem>

// What the Extract sheet asks for: built by the sheet, consumed by AppModel::extract and by the
// archive window's extract completion.
struct ExtractRequest {
    std::filesystem::path dest;                        // the folder to extract into (need not exist yet)
    OverwriteMode overwrite = OverwriteMode::keepBoth; // entries whose target exists
    bool reveal = false; // select the destination in the file manager afterwards
    bool operator==(const ExtractRequest&) const = default;
};
