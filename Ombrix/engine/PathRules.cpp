#include "PathRules.h"

#include <algorithm>
#include <cctype>

namespace ArchiveEngine {

std::string normalize(std::string_view path) {
    std::string s(path);
    std::replace(s.begin(), s.end(), '\\', '/');
    size_t start = 0;
    while (s.compare(start, 2, "./") == 0)
        start += 2;
    while (start < s.size() && s[start] == '/')
        ++start;
    size_t end = s.size();
    while (end > start && s[end - 1] == '/')
        --end;
    std::string out;
    out.reserve(end - start);
    for (size_t i = start; i < end; ++i) {
        if (s[i] == '/' && !out.empty() && out.back() == '/')
            continue;
        out.push_back(s[i]);
    }
    return out == "." ? std::string() : out;
}

bool isPasswordError(std::string_view message) {
    std::string lower(message);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::string_view word : {"passphrase", "password", "decryption", "encrypted"})
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

} // namespace ArchiveEngine
