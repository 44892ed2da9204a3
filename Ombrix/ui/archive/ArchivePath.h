#pragma once

#include <string_view>
#include <vector>

// Archive paths as the window handles them: components joined by "/".

// The components of `path` split at "/", empty pieces dropped ("a//b/" gives "a", "b").
std::vector<std::string_view> pathComponents(std::string_view path);

// Whether `path` has no "." or ".." component, so that it may be turned into a path on disk.
bool isPlainArchivePath(std::string_view path);
