#include "FieldLimits.h"

#include "ArchiveError.h"
#include "Utf8.h"

#include <array>
#include <utility>

namespace ArchiveEngine {
namespace {

// A ZIP header gives a name's length in 16 bits. libarchive's ZIP writer does not check it: a longer
// name is stored with a wrapped length, and past 65,536 bytes it overruns the writer's buffer of the
// central directory and corrupts the heap. Neither 7Z nor pax TAR has a limit its writer mishandles.
constexpr std::array<std::pair<OutFormat, size_t>, 1> nameLimits = {{{OutFormat::zip, 65535}}};

// Names up to this many bytes are shown whole; a longer last component is cut to about as much.
constexpr size_t shownWhole = 64;

// The length of the longest start of valid UTF-8 `text` no longer than `limit` bytes that ends on a
// character boundary.
size_t boundaryAtOrBefore(std::string_view text, size_t limit) {
    if (limit >= text.size())
        return text.size();
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80)
        --limit;
    return limit;
}

// `text` cut in the middle to about `shownWhole` bytes, "…" in place of what is left out.
std::string cutInMiddle(std::string_view text) {
    if (text.size() <= shownWhole)
        return std::string(text);
    const size_t head = boundaryAtOrBefore(text, shownWhole / 2);
    const size_t tail = boundaryAtOrBefore(text, text.size() - shownWhole / 2);
    return std::string(text.substr(0, head)) + "…" + std::string(text.substr(tail));
}

} // namespace

std::optional<size_t> longestName(OutFormat format) {
    for (const auto& [limited, longest] : nameLimits)
        if (limited == format)
            return longest;
    return std::nullopt;
}

std::string shortenedName(std::string_view name) {
    const std::string text = displayName(name);
    std::string_view shown = text;
    while (shown.size() > 1 && shown.ends_with('/'))
        shown.remove_suffix(1);
    if (shown.size() <= shownWhole)
        return std::string(shown);
    const size_t slash = shown.rfind('/');
    if (slash == std::string_view::npos)
        return cutInMiddle(shown);
    return "…/" + cutInMiddle(shown.substr(slash + 1));
}

void requireNameFits(OutFormat format, std::string_view name) {
    const std::optional<size_t> longest = longestName(format);
    if (longest && name.size() > *longest)
        throw ArchiveError::failed(shortenedName(name) + ": the name is too long for a " +
                                   std::string(label(format)) + " archive.");
}

} // namespace ArchiveEngine
