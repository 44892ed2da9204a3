#pragma once

#include <locale.h>

namespace ArchiveEngine {

// Runs `step` with the calling thread's character-type locale set to plain C (ASCII), restoring it
// after; returns what `step` returns. libarchive converts names between the locale's character set and
// the one an archive uses: under plain C every non-ASCII name fails that conversion and passes as the
// bytes it is.
template <typename Step> auto withPlainLocale(Step step) {
    static const locale_t plain = newlocale(LC_CTYPE_MASK, "C", locale_t{});
    if (!plain)
        return step();
    const locale_t previous = uselocale(plain);
    auto result = step();
    uselocale(previous);
    return result;
}

} // namespace ArchiveEngine
