#pragma once

#include "AddedEntries.h"
#include "OpProgress.h"
#include "OutFormat.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace ArchiveEngine {

// Where an edit puts one source entry: its path (in composed form) and, when the edit renames it, the
// name it is written with.
struct ZipEntryPlace {
    std::string path;
    std::optional<std::string> newName;
};

// What an edit does with a source entry, from its stored name and whether it is a folder: nothing when
// it leaves the entry out, else where it puts it. May throw to refuse the edit (nothing is written then).
using ZipEntryEdit = std::function<std::optional<ZipEntryPlace>(const std::string& stored, bool isFolder)>;

// Edits the ZIP `source` into the ZIP `output` by copying every entry it keeps as it is stored
// (writeCopiedZip), adding `additions` written as `spec` asks through a Writer into a ZIP of their own
// first ("<output>.added", removed before returning), whose entries are then copied in after the kept
// ones. Before anything is written, the source's layout (zipLayout) must agree entry by entry with
// libarchive's reading of the same file (the listing's entries): the same number of entries, in the
// same order, of the same paths, encrypted alike, and of the same sizes for files; when it does not,
// nothing is written and nothing is returned, so that the caller re-encodes instead. When the source
// holds an encrypted entry, the smallest one is decoded with `password`, which proves the password
// before it is used for anything added. No other entry's data is decoded.
// Progress: added bytes, then copied source bytes, over `total`, labelled with the entry's path.
// Returns the number of regular files in the output. Throws ArchiveError (passwordRequired, failed with
// "<entry>: <text>" for damaged data of the proving entry, cancelled, what `edit` and the writer throw),
// std::filesystem::filesystem_error; `output` is then left for the caller to remove.
std::optional<int> editZipByCopy(const std::filesystem::path& source, const std::filesystem::path& output,
                                 const WriterSpec& spec, const std::optional<std::string>& password,
                                 const ZipEntryEdit& edit, const Additions& additions, int64_t total,
                                 const ProgressHandler& progress, std::stop_token stop);

} // namespace ArchiveEngine
