#pragma once

#include "ArchiveTypes.h"
#include "OpProgress.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

namespace ArchiveEngine {

// Lists an archive (or multi-part set). Throws the archive file's own std::filesystem::filesystem_error
// unchanged when its attributes cannot be read, otherwise ArchiveError.
ArchiveListing list(const std::filesystem::path& url,
                    const std::optional<std::string>& password = std::nullopt,
                    const ProgressHandler& progress = {}, std::stop_token stop = {});

} // namespace ArchiveEngine
