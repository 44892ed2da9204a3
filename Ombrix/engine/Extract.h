#pragma once

#include "ArchiveTypes.h"
#include "OpProgress.h"
#include "OutFormat.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace ArchiveEngine {

// Writes the entries of an archive (any part of a multi-part set; the whole set is read) into
// `destination`, which is created with any missing folders.
// - `selection`: archive paths to extract with everything below them; absent extracts every entry.
// - `base`: a folder inside the archive whose prefix is removed from the written paths ("" for none);
//   the entry equal to the base is not written.
// - `overwrite`: what happens when an entry's target already exists.
// Nothing is ever created, changed or followed outside `destination`: entries with ".." components,
// link texts that leave the destination, and entries that would be written through a symbolic link
// are refused with a warning; `replace` replaces a link itself, never what it points to, and never
// replaces the archive being read or a part of its set (such an entry is skipped with a warning). What
// `replace` replaces stays as it was until the new item is complete: the item is made under a hidden
// name beside it (see hiddenSiblingURL) and renamed over it only then. Hard links
// are made only to files already inside the destination. Files get their stored permissions (with
// owner read and write added) and modification dates; folders get neither. The holes of a sparse
// entry stay holes on disk. An entry the file system refuses for its own sake (a name too long or not
// allowed, a file where its folder goes) is skipped with the warning "Skipped <path>: <reason>" and
// the extraction goes on. The file being written when
// anything else fails is removed (a file it was to replace stays untouched); everything written before
// stays.
// Progress: compressed bytes consumed over the archive's total size, labelled with the entry path, at
// most every 0.1 s, then a final "Done". `stop` is checked after every header and inside the data.
// Returns the counts, the top-level items written (sorted by path) and the warnings (archive order).
// After the last entry a gzip stream is read to its end; a trailer that fails its check throws
// ArchiveError::failed("Damaged gzip stream: …") once everything is written. A single compressed file
// (GZ, BZ2, XZ) is checked before it counts as written, so its damaged output is removed.
// Throws ArchiveError (opening, header and data errors, passwords, cancelled, failed "Cannot write …");
// a data error names its entry: "<path in the archive>: <libarchive's text>".
// and std::filesystem::filesystem_error for folders that cannot be made, failed writes and closes,
// other than the entry's own faults above.
ExtractResult extract(const std::filesystem::path& archive, const std::filesystem::path& destination,
                      const std::optional<std::string>& password = std::nullopt,
                      const std::optional<std::vector<std::string>>& selection = std::nullopt,
                      std::string_view base = {}, OverwriteMode overwrite = OverwriteMode::keepBoth,
                      const ProgressHandler& progress = {}, std::stop_token stop = {});

// Whether the normalised `path` is selected: the selection is absent, or the path equals one of its
// paths or lies below one ("a/b" is below "a", "ab" is not).
bool isSelected(std::string_view path, const std::optional<std::vector<std::string>>& selection);

} // namespace ArchiveEngine
