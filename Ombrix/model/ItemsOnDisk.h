#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Whether anything is at `path`: a file, a folder, or a link (counted itself, never followed, so a
// dangling link counts too). False when it cannot be looked at.
bool existsOnDisk(const std::filesystem::path& path);

// The items named `names` that exist directly inside `folder`, in the order of `names`. A name that
// is empty, "." or "..", or holds a slash, names nothing inside `folder`.
std::vector<std::filesystem::path> itemsPresentIn(const std::filesystem::path& folder,
                                                  const std::vector<std::string>& names);
