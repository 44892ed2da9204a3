#pragma once

#include "ArchiveTypes.h"
#include "OpProgress.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

namespace ArchiveEngine {

// Reads every regular file of an archive (any part of a multi-part set; the whole set is read) to its
// end without writing anything, and counts the files read whole and the uncompressed bytes read, and,
// of the encrypted files, those read whole and those whose data failed.
// An entry without a file type is a regular file (entryFileType); a hard link without data of its own is not.
// Problems become lines of `errors`, in order: damaged data, and a header libarchive read with a
// warning, give "<entry path>: <libarchive's text>" and the test goes on; a damaged header stream gives one
// "Archive structure: …" line and ends the test, and so does a gzip trailer that fails its check (the stream
// is read to its end after the last entry). Once 201 lines are collected the test stops. Folders, links and
// other non-regular entries are skipped unread. Progress: compressed bytes consumed over the archive's total
// size, labelled with the entry path, at most every 0.1 s. `stop` is checked around every data read. Throws
// ArchiveError: opening failures, password errors (passwordRequired{wrong} for data, passwordRequired{false}
// for headers), failures while skipping an entry, and cancelled.
TestResult test(const std::filesystem::path& url, const std::optional<std::string>& password = std::nullopt,
                const ProgressHandler& progress = {}, std::stop_token stop = {});

} // namespace ArchiveEngine
