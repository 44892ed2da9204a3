/*
 * Checks UTF-8 and repairs it, working on bytes without building code points. Both walks take the
 * rules for a sequence from utf8Lead: isValidUtf8 stops at the first ill-formed byte, while
 * decodeUtf8Lossy replaces it and goes on. No state is kept between calls.
 */
#include "Utf8.h"

#include <cstdint>

namespace ArchiveEngine {
namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

} // namespace

Utf8Lead utf8Lead(uint8_t byte) {
    // C0 and C1 could only start overlong forms of ASCII, so they fall through to -1.
    if (byte >= 0xC2 && byte <= 0xDF)
        return {1};
    if (byte == 0xE0)
        return {2, 0xA0, 0xBF};
    if (byte == 0xED)
        return {2, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF)
        return {2};
    if (byte == 0xF0)
        return {3, 0x90, 0xBF};
    if (byte == 0xF4)
        return {3, 0x80, 0x8F};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {3};
    return {};
}

// The length of the well-formed sequence at bytes[i], or 0 when none starts there.
static size_t sequenceLength(std::string_view bytes, size_t i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    if (byte < 0x80)
        return 1;
    const Utf8Lead lead = utf8Lead(byte);
    // A sequence cut off by the end counts as ill-formed: lead E2 needs 3 bytes, so with 2 left
    // the test 2 <= 2 gives 0.
    if (lead.continuations < 0 || bytes.size() - i <= static_cast<size_t>(lead.continuations))
        return 0;
    uint8_t low = lead.low;
    uint8_t high = lead.high;
    for (int k = 1; k <= lead.continuations; ++k) {
        const auto next = static_cast<uint8_t>(bytes[i + k]);
        if (next < low || next > high)
            return 0;
        // The narrowed range holds for the first continuation byte only.
        low = 0x80;
        high = 0xBF;
    }
    return static_cast<size_t>(lead.continuations) + 1;
}

bool isValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = sequenceLength(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string decodeUtf8Lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte < 0x80) {
            out.push_back(bytes[i++]);
            continue;
        }
        const Utf8Lead lead = utf8Lead(byte);
        size_t end = i + 1;
        int missing = lead.continuations;
        uint8_t low = lead.low;
        uint8_t high = lead.high;
        // With -1 the loop is skipped and end stays i + 1, so each pass still advances. For E2 82
        // 41 it stops at 41 with one byte missing: one replacement goes out, then "A" is kept.
        while (missing > 0 && end < bytes.size() && static_cast<uint8_t>(bytes[end]) >= low &&
               static_cast<uint8_t>(bytes[end]) <= high) {
            ++end;
            --missing;
            low = 0x80;
            high = 0xBF;
        }
        // A byte that breaks a sequence is not consumed: it may start the next one.
        if (lead.continuations > 0 && missing == 0)
            out.append(bytes.substr(i, end - i));
        else
            out.append(replacementCharacter);
        i = end;
    }
    return out;
}

} // namespace ArchiveEngine
