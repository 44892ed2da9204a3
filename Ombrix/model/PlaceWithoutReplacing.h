#pragma once

#include "ArchiveTypes.h"

#include <filesystem>
#include <functional>

// Moves the finished file `staged` to `wanted`, or to the next free name beside it ("name 2.zip", …)
// when something is there by then: a file that appeared while the archive was being written is never
// replaced. With `freePartName`, a name of which any part name ("name.zip.001", "name.zip.002", …, any
// "name.zip.NNN") is in use counts as taken too (the folder is listed once), so that splitting the file
// afterwards meets no file it did not make. `staged` must lie on the
// file system of `wanted`. The folder is flushed to disk after the move, so that the new name survives
// a power cut (flushing the data of `staged` before is its writer's part). Returns the name used. Throws std::filesystem::filesystem_error when the
// move fails for another reason (`staged` then stays where it is).
std::filesystem::path placeWithoutReplacing(const std::filesystem::path& staged,
                                            const std::filesystem::path& wanted, bool freePartName);

// Writes a new file without replacing anything: `write` writes it under a hidden name beside `wanted`
// (".ombrix-<UUID>-<name>") and returns its result, then placeWithoutReplacing moves it to `wanted` or
// the next free name. The hidden file is removed when either step fails. Returns the result of
// `write` with `url` set to the name used. Throws what `write` and placeWithoutReplacing throw.
WriteResult
writeWithoutReplacing(const std::filesystem::path& wanted, bool freePartName,
                      const std::function<WriteResult(const std::filesystem::path& staged)>& write);
