#pragma once

#include "ArchiveTypes.h"
#include "OpProgress.h"
#include "OutFormat.h"
#include "PrivateTemp.h"

#include <filesystem>
#include <stop_token>
#include <vector>

namespace ArchiveEngine {

// Writes the chosen `sources` (files, folders with everything below them, links as links; in the
// user's order) into a new archive at `destination`, replacing any file there. With `excludeJunk`,
// junk files are left out. The archive is written to a temporary output in `tempFolder` (by default
// the system temporary folder) and moved over the destination only after it is complete; on any
// failure or cancellation the destination is as it was and the temporary output is gone.
// Progress: bytes of file data copied over their total, labelled with the item's archive path.
// Returns the destination, the number of regular files, their bytes and the archive's size.
// Throws ArchiveError::failed ("Nothing to archive.", "Not found: <path>", the single-file text of
// GZ, BZ2 and XZ, the writer's texts), ArchiveError::cancelled when `stop` is requested (checked
// before every item and every 1 MiB chunk), or std::filesystem::filesystem_error from the move. A
// temporary folder that runs out of space fails with "There isn’t enough space in the temporary folder
// to create “<name>”. (<folder>)"; the move's own failures are moveIntoPlace's.
WriteResult create(const std::vector<std::filesystem::path>& sources,
                   const std::filesystem::path& destination, const WriterSpec& spec, bool excludeJunk,
                   const ProgressHandler& progress = {}, std::stop_token stop = {},
                   const std::filesystem::path& tempFolder = systemTempFolder());

// The size of a finished archive file; 0 when it cannot be read.
int64_t outputSize(const std::filesystem::path& url);

} // namespace ArchiveEngine
