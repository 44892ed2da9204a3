/*
 * Splits archive paths at slashes and checks the pieces for dot components; the views returned
 * point into the caller's text, which must outlive them.
 */
#include "archive/ArchivePath.h"

#include <algorithm>

std::vector<std::string_view> pathComponents(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        // After the last slash find() gives npos, cut here to the size, so the final piece is kept
        // and the loop ends.
        const size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool isPlainArchivePath(std::string_view path) {
    const auto parts = pathComponents(path);
    return std::none_of(parts.begin(), parts.end(),
                        [](std::string_view part) { return part == "." || part == ".."; });
}
