#include "DisplayText.h"

#include "ArchiveNaming.h"
#include "TextCase.h"

#include <cmath>
#include <cstdio>

std::string kindDescription(std::string_view name, bool isDirectory) {
    if (isDirectory)
        return "Folder";
    const std::string_view extension = pathExtension(name);
    if (extension.empty())
        return "Document";
    return TextCase::uppercased(extension) + (isSupportedExtension(extension) ? " Archive" : " File");
}

std::string formatDisplayName(std::string_view formatName, const std::vector<std::string>& filters) {
    std::string text = TextCase::uppercased(formatName);
    for (const std::string& filter : filters)
        text += " + " + TextCase::uppercased(filter);
    return text;
}

std::string ratioText(int64_t size, std::optional<int64_t> packed) {
    if (size < 1 || !packed)
        return {};
    // Adding 0.0 turns a rounded -0 (a crafted negative packed size) into 0.
    const double percent = std::round(static_cast<double>(*packed) * 100.0 / static_cast<double>(size)) + 0.0;
    // "%.0f" writes every digit of a whole number, so even a crafted ratio beyond the 64-bit range stays
    // a plain number; |percent| <= 2^63 × 100 has at most 21 digits.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.0f", percent);
    return std::string(digits) + "%";
}

std::string appVersion() {
#ifdef OMBRIX_VERSION
    return OMBRIX_VERSION;
#else
    return "1.0";
#endif
}
