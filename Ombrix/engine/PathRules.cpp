#include "PathRules.h"

#include "AsciiText.h"

namespace ArchiveEngine {

// One pass over the input and one allocation: this runs for every entry of every listing.
std::string normalize(std::string_view path) {
    const auto isSeparator = [&](size_t i) { return path[i] == '/' || path[i] == '\\'; };
    size_t start = 0;
    while (start + 1 < path.size() && path[start] == '.' && isSeparator(start + 1))
        start += 2;
    while (start < path.size() && isSeparator(start))
        ++start;
    size_t end = path.size();
    while (end > start && isSeparator(end - 1))
        --end;
    std::string out;
    out.reserve(end - start);
    for (size_t i = start; i < end; ++i) {
        if (!isSeparator(i))
            out.push_back(path[i]);
        else if (out.back() != '/') // never empty here: the leading separators are gone
            out.push_back('/');
    }
    if (out == ".")
        out.clear();
    return out;
}

bool isPasswordError(std::string_view message) {
    const std::string lower = lowerAscii(message);
    // libarchive cannot decrypt some formats at all ("The archive header is encrypted, but currently
    // not supported" for 7Z and RAR): no password would help, so asking for one would loop forever.
    for (std::string_view unsupported : {"not supported", "unsupported"})
        if (lower.find(unsupported) != std::string::npos)
            return false;
    for (std::string_view word : {"passphrase", "password", "decryption", "encrypted"})
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

bool isAtOrBelow(std::string_view path, std::string_view folder) {
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

bool isAtOrBelowAny(std::string_view path, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders)
        if (isAtOrBelow(path, folder))
            return true;
    return false;
}

} // namespace ArchiveEngine
