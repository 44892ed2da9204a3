#pragma once

#include "OutFormat.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ArchiveEngine {

// What each output format can hold in the fields of an entry, as data: only limits that the format
// itself sets and that libarchive's writer does not refuse on its own belong here.

// The longest entry name `format` can hold, in bytes as stored (a folder's name with its trailing
// "/"); nothing when the format sets no limit.
std::optional<size_t> longestName(OutFormat format);

// The form of a long name in messages: the name when it is short, else "…/" and its last component,
// that too cut in the middle when it is long ("…/f.txt"). Bytes that are no UTF-8 show as U+FFFD.
std::string shortenedName(std::string_view name);

// Refuses, before anything of the entry is written, a name that `format` cannot hold. Throws
// ArchiveError::failed("<shortened name>: the name is too long for a ZIP archive.").
void requireNameFits(OutFormat format, std::string_view name);

} // namespace ArchiveEngine
