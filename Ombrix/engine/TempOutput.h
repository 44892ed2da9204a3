#pragma once

#include "FileIdentity.h"
#include "PrivateTemp.h"

#include <filesystem>
#include <optional>
#include <string_view>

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

// The path a name made by hiddenSiblingURL stands for: the destination it waits for, in the same folder
// (a hidden name made for a hidden name stands for the first visible one); any other path unchanged.
// Errors name the user's file through it, never a staged copy.
std::filesystem::path visiblePath(const std::filesystem::path& path);

// Moves the finished `temporary` output over `destination` and removes it. A rename when both lie on
// one file system. Otherwise (another file system, or a rename that is refused) the output is copied
// into a new hidden file in the destination's own folder and renamed over the destination from there.
// Either way the new file's data is flushed to disk before it takes the name, and the folder after, so
// the destination is always either its old self (or absent) or the complete new archive, never a mix,
// even after a power cut. A replaced destination's owner, group, permissions, ACL and extended
// attributes go to the new file before it takes the name, as far as this process may set them and
// never so that the file becomes readable by anyone who could not read it (applyReplacedAttributes).
// When the destination's folder refuses new names (no permission, read-only, immutable) but the
// existing destination file can be written, the output is copied over that file in place and flushed
// to disk, once the space for the whole output is reserved on that file; where it cannot be made sure
// that the output fits, nothing is written. That copy never writes through a symbolic link at the
// destination's name, and, when the caller checked the destination (`checked`, the identity of the
// archive being edited), only into that very file, unchanged since. Only a failure of the disk
// part-way through that copy leaves the destination partly overwritten.
// Throws std::filesystem::filesystem_error naming visiblePath(destination), ArchiveError::failed
// ("There isn’t enough space to save “<name>” in place."), or ArchiveChangedError when the file at the
// destination is no longer the `checked` one; on any failure the destination is as it was and
// `temporary` is still there for the caller to remove.
void moveIntoPlace(const std::filesystem::path& temporary, const std::filesystem::path& destination,
                   const std::optional<FileIdentity>& checked = std::nullopt);

// Called in a catch block of a write whose temporary output is `temporary` (its spool files are named
// after it): rethrows the exception being handled, or, when that failure comes from the temporary
// folder running out of space (`outputError`, the errno the writer kept, or a file error on one of
// those files says ENOSPC or EDQUOT), ArchiveError::failed("There isn’t enough space in the temporary
// folder to <verb> “<name of file>”. (<the folder>)"). Cancellation passes unchanged.
[[noreturn]] void rethrowNamingFullTempFolder(const std::filesystem::path& temporary, int outputError,
                                              std::string_view verb, const std::filesystem::path& file);

// Removes a file, ignoring every error (cleanup of temporary outputs).
void removeQuietly(const std::filesystem::path& path);

} // namespace ArchiveEngine
