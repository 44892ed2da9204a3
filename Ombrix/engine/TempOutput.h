#pragma once

#include "PrivateTemp.h"

#include <filesystem>

namespace ArchiveEngine {

// The temporary output of a write operation: "ombrix-<new UUID>-<destination's name>" in `folder`
// (by default the system temporary folder, which is private to the user). Never creates anything and
// never throws.
std::filesystem::path tempURL(const std::filesystem::path& destination,
                              const std::filesystem::path& folder = systemTempFolder());

// A new hidden name beside `destination`: ".ombrix-<new UUID>-<destination's name>" in its folder (only
// ".ombrix-<new UUID>" where the whole would be longer than a name can be), where a finished output
// waits before it takes the destination's name. Never creates anything.
std::filesystem::path hiddenSiblingURL(const std::filesystem::path& destination);

// Moves the finished `temporary` output over `destination` and removes it. A plain rename when both
// lie on one file system. Otherwise (another file system, or a rename that is refused) the output is
// copied into a new hidden file in the destination's own folder, flushed to disk and renamed over the
// destination, so the destination is always either its old self (or absent) or the complete new
// archive, never a mix. When the destination's folder refuses new names (no permission, read-only,
// immutable) but the existing destination file can be written, the output is copied over that file
// in place and flushed to disk; only a failure part-way through that copy leaves the destination
// partly overwritten. Throws std::filesystem::filesystem_error; on any other failure the destination
// is as it was. On a failure `temporary` is still there for the caller to remove.
void moveIntoPlace(const std::filesystem::path& temporary, const std::filesystem::path& destination);

// Removes a file, ignoring every error (cleanup of temporary outputs).
void removeQuietly(const std::filesystem::path& path);

} // namespace ArchiveEngine
