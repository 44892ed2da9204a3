#pragma once

#include <string>
#include <string_view>

namespace ArchiveEngine {

// ASCII-only text helpers for file-name suffixes and library messages, which are matched ignoring the
// case of ASCII letters only.

inline bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

inline std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// How many decimal digits `text` ends with.
inline size_t trailingDigits(std::string_view text) {
    size_t count = 0;
    while (count < text.size() && isAsciiDigit(text[text.size() - 1 - count]))
        ++count;
    return count;
}

} // namespace ArchiveEngine
