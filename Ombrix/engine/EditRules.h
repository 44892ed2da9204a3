#pragma once

#include <map>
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

} // namespace ArchiveEngine
