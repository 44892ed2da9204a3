#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ArchiveEngine {

// Renames as (normalised old path, normalised new path) pairs.
using RenameTable = std::vector<std::pair<std::string, std::string>>;

// The caller's renames (old path to new path) with both sides normalised (ArchiveEngine::normalize).
RenameTable normalizedRenames(const std::map<std::string, std::string>& renames);

// The path after renaming: the first pair whose old path is `path` gives its new path; the first pair
// whose old path is a folder above `path` moves it below the new path ("docs/a.txt" under the pair
// docs to papers becomes "papers/a.txt"). Without a match the path is returned unchanged.
std::string applyRename(const std::string& path, const RenameTable& renames);

// Refuses an added file (or link) that would stand where a kept entry needs a folder: an entry whose
// path (after renaming) is `path`, a folder when `isFolder`, needs a folder at each path above it and,
// being a folder, at its own. An archive holding both "x/" and the file "x" cannot be extracted. Throws
// ArchiveError::failed("The archive already holds a folder named “x”.") with the added file's name.
void refuseFileOverFolder(std::string_view path, bool isFolder, const std::set<std::string>& addedFiles);

} // namespace ArchiveEngine
