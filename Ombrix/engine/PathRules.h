#pragma once

#include <string>
#include <string_view>

namespace ArchiveEngine {

// Normalises an archive path: backslashes become "/", then (each step once, in order) leading "./"
// and "/" and trailing "/" are removed, "//" collapses to "/", and "." becomes the empty path (the root).
std::string normalize(std::string_view path);

// Whether a libarchive message reports a password failure (plain lower-case substring test). A message
// saying that the encryption is not supported ("not supported", "unsupported") never is: no password
// can help there, so it stays an ordinary failure.
bool isPasswordError(std::string_view message);

} // namespace ArchiveEngine
