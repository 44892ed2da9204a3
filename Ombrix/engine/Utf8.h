#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ArchiveEngine {

// The shape of the sequence a UTF-8 lead byte starts: how many continuation bytes follow (-1: not a
// lead byte) and the range the first of them must lie in, which excludes overlong forms, surrogates
// and values above U+10FFFF.
struct Utf8Lead {
    int continuations = -1;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
};

Utf8Lead utf8Lead(uint8_t byte);

// Decodes `bytes` as UTF-8 and returns valid UTF-8: well-formed sequences are kept as they are, and
// every maximal ill-formed subpart (a stray byte, a truncated or overlong sequence, a surrogate, a code
// point above U+10FFFF) becomes one U+FFFD REPLACEMENT CHARACTER.
std::string decodeUtf8Lossy(std::string_view bytes);

// Whether `bytes` is well-formed UTF-8 throughout (decodeUtf8Lossy would return it unchanged).
bool isValidUtf8(std::string_view bytes);

// The form of a stored name that users see: the name itself when it is UTF-8, else its lossy decoding.
// Archive paths are kept as stored (bytes from old archives and other systems included) and turned into
// text only where they are shown: progress labels, warnings and error messages.
inline std::string displayName(std::string_view name) {
    return decodeUtf8Lossy(name);
}

} // namespace ArchiveEngine
