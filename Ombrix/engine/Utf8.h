#pragma once

#include <string>
#include <string_view>

namespace ArchiveEngine {

// Decodes `bytes` as UTF-8 and returns valid UTF-8: well-formed sequences are kept as they are, and
// every maximal ill-formed subpart (a stray byte, a truncated or overlong sequence, a surrogate, a code
// point above U+10FFFF) becomes one U+FFFD REPLACEMENT CHARACTER.
std::string decodeUtf8Lossy(std::string_view bytes);

} // namespace ArchiveEngine
