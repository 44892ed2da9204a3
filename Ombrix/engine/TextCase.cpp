#include "TextCase.h"

#include "Utf8.h"

#include <algorithm>
#include <cstdint>
#include <locale.h>
#include <wctype.h>

namespace TextCase {
namespace {

// A byte that does not start a well-formed sequence decodes to rawByteBase + its value: above every
// code point, so it neither changes case nor equals any decoded character.
constexpr char32_t rawByteBase = 0x110000;

bool isRawByte(char32_t c) {
    return c >= rawByteBase;
}

// The "C.UTF-8" character-type locale, made once; null when the C library lacks it.
locale_t utf8Locale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

char32_t mapCase(char32_t c, wint_t (*map)(wint_t, locale_t), int (*asciiMap)(int)) {
    if (isRawByte(c))
        return c;
    if (const locale_t locale = utf8Locale())
        return static_cast<char32_t>(map(static_cast<wint_t>(c), locale));
    return c < 0x80 ? static_cast<char32_t>(asciiMap(static_cast<int>(c))) : c;
}

char32_t upper(char32_t c) {
    return mapCase(c, towupper_l, [](int b) { return b >= 'a' && b <= 'z' ? b - 32 : b; });
}
char32_t lower(char32_t c) {
    return mapCase(c, towlower_l, [](int b) { return b >= 'A' && b <= 'Z' ? b + 32 : b; });
}

// Upper then lower case, so that variants such as final sigma or long s meet their plain letter.
// ASCII folds to ASCII lower case, which spares names in plain ASCII two library calls per letter.
char32_t fold(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    return lower(upper(c));
}

// Decodes the character at text[at] and advances `at` past it (one byte for a raw byte).
char32_t decodeNext(std::string_view text, size_t& at) {
    const auto first = static_cast<uint8_t>(text[at]);
    if (first < 0x80) {
        ++at;
        return first;
    }
    const ArchiveEngine::Utf8Lead lead = ArchiveEngine::utf8Lead(first);
    if (lead.continuations < 0 || at + lead.continuations >= text.size()) {
        ++at;
        return rawByteBase + first;
    }
    char32_t c = first & (0x7F >> (lead.continuations + 1));
    uint8_t low = lead.low;
    uint8_t high = lead.high;
    for (int i = 1; i <= lead.continuations; ++i) {
        const auto byte = static_cast<uint8_t>(text[at + i]);
        if (byte < low || byte > high) {
            ++at;
            return rawByteBase + first;
        }
        c = (c << 6) | (byte & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    at += lead.continuations + 1;
    return c;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void foldInto(std::string_view text, std::u32string& out) {
    out.clear();
    for (size_t at = 0; at < text.size();)
        out.push_back(fold(decodeNext(text, at)));
}

} // namespace

std::string uppercased(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t start = at;
        const char32_t c = decodeNext(text, at);
        if (isRawByte(c))
            out.push_back(text[start]);
        else
            appendUtf8(out, upper(c));
    }
    return out;
}

ContainmentQuery::ContainmentQuery(std::string_view query) {
    foldInto(query, query_);
}

bool ContainmentQuery::isFoundIn(std::string_view text) const {
    if (query_.empty())
        return true;
    foldInto(text, scratch_);
    return std::search(scratch_.begin(), scratch_.end(), query_.begin(), query_.end()) != scratch_.end();
}

} // namespace TextCase
