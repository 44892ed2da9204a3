#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ArchiveEngine {

// Normalises an archive path: backslashes become "/", then (each step once, in order) leading "./"
// and "/" and trailing "/" are removed, "//" collapses to "/", and "." becomes the empty path (the root).
std::string normalize(std::string_view path);

// Whether `path` is `folder` or lies below it: "a" and "a/b" are at or below "a", "ab" is not. Both
// are expected normalised; the empty folder holds only the empty path.
bool isAtOrBelow(std::string_view path, std::string_view folder);

// Whether `path` is at or below one of `folders` ("docs" covers "docs" and "docs/a", not "docs2/a").
bool isAtOrBelowAny(std::string_view path, const std::vector<std::string>& folders);

// Whether a libarchive message reports a password failure (plain lower-case substring test). A message
// saying that the encryption is not supported ("not supported", "unsupported") never is: no password
// can help there, so it stays an ordinary failure.
bool isPasswordError(std::string_view message);

} // namespace ArchiveEngine
