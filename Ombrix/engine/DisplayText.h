#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Texts the application shows for entries, formats and ratios, the same on every screen. Pure
// functions; byte sizes and dates are formatted by the platform layer (byteFormatter, dateText).

// The kind of an entry: "Folder" for a directory; otherwise the upper-cased extension followed by
// " Archive" when it opens as an archive or " File" ("ZIP Archive", "PDF File"), or "Document" for a
// name without extension.
std::string kindDescription(std::string_view name, bool isDirectory);

// The format name in upper case followed by each filter name in upper case, joined by " + "
// ("ZIP", "TAR + GZIP").
std::string formatDisplayName(std::string_view formatName, const std::vector<std::string>& filters);

// packed × 100 / size rounded to a whole number (halves away from zero) followed by "%" ("51%"); values
// above 100 are kept, and a percentage beyond the 64-bit range is written out in full all the same.
// The empty text when size is below 1 or packed is absent.
std::string ratioText(int64_t size, std::optional<int64_t> packed);

// The application's version ("1.0.0"), from the build; "1.0" when the build gives none.
std::string appVersion();
