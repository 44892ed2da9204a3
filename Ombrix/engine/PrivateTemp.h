#pragma once

#include <filesystem>

namespace ArchiveEngine {

// The system temporary folder as the application uses it: a folder private to this user
// ("ombrix-<uid>", mode 0700, owned by the user, not a link) inside $TMPDIR or /tmp.
// A shared /tmp lets other users pre-create or replace a fixed name, so an existing folder that
// fails any of those checks is never used; a fresh private folder with a random suffix is made
// instead. Decided once per process; thread-safe. Throws std::filesystem::filesystem_error when
// no private folder can be made.
const std::filesystem::path& systemTempFolder();

namespace detail {
// The check and creation behind systemTempFolder, for a given parent folder (used by tests).
std::filesystem::path makePrivateTempFolder(const std::filesystem::path& parent);
} // namespace detail

} // namespace ArchiveEngine
