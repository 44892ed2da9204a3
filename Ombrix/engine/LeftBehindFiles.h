#pragma once

#include <filesystem>

namespace ArchiveEngine {

// What writes left behind when their process was killed: their outputs are held by a lock while they are
// written (HeldFile.h), so those that nobody holds belong to no running process and can go.

// Removes from `folder` (the user's private temporary folder) the temporary outputs "ombrix-<UUID>-…"
// (tempURL) that no running writer holds, each with the spool files named after it. Everything else
// stays: outputs being written, other names, folders, links and whatever cannot be told. Blocking (a
// walk of the folder); never throws.
void removeLeftTempOutputs(const std::filesystem::path& folder);

// Removes the hidden copies ".ombrix-<UUID>-<name of archive>" (hiddenSiblingURL) beside `archive` that
// no running writer holds: the staged copies of edits that never took the archive's name. Copies being
// written, and every other name, stay. Blocking (a walk of the archive's folder); never throws.
void removeLeftStagingCopies(const std::filesystem::path& archive);

} // namespace ArchiveEngine
