#pragma once

#include <filesystem>
#include <vector>

namespace ArchiveEngine {

// The system temporary folder as the application uses it: a folder private to this user
// ("ombrix-<uid>", mode 0700, owned by the user, not a link) inside $TMPDIR, or inside /tmp when
// $TMPDIR is unset or gives none. A shared /tmp lets other users pre-create or replace a fixed name,
// so a folder of that name that is not ours, or is a link, is never used: a fresh private folder
// "ombrix-<uid>-XXXXXX" is made instead. Our own folder whose mode was opened is made private again
// and reused; fresh folders left by earlier processes are removed. Decided once per process;
// thread-safe; never throws. When no folder can be made at all, the path returned lies below
// /dev/null, so that every later write there fails in the operation that writes.
const std::filesystem::path& systemTempFolder();

namespace detail {
// The choice behind systemTempFolder, over the candidate parent folders in order (used by tests).
std::filesystem::path makePrivateTempFolder(const std::vector<std::filesystem::path>& parents);
} // namespace detail

} // namespace ArchiveEngine
