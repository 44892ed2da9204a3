#include "Reader.h"

#include <algorithm>
#include <cctype>

namespace ArchiveEngine {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           std::equal(
               suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
               [](char expected, char c) { return std::tolower(static_cast<unsigned char>(c)) == expected; });
}

// Drops a part number: "x.gz.001" gives "x.gz" (a final dot and 3+ digits); otherwise
// "x.part2.rar" gives "x.rar".
std::string withoutPartNumber(std::string name) {
    const size_t digits = name.size() - (name.find_last_not_of("0123456789") + 1);
    if (digits >= 3 && digits < name.size() && name[name.size() - digits - 1] == '.') {
        name.resize(name.size() - digits - 1);
        return name;
    }
    if (!endsWithNoCase(name, ".rar"))
        return name;
    const size_t rarStart = name.size() - 4;
    size_t digitsStart = rarStart;
    while (digitsStart > 0 && isDigit(name[digitsStart - 1]))
        --digitsStart;
    const std::string_view head = std::string_view(name).substr(0, digitsStart);
    if (digitsStart == rarStart || !endsWithNoCase(head, ".part"))
        return name;
    name.erase(digitsStart - 5, rarStart - (digitsStart - 5));
    return name;
}

} // namespace

std::string rawEntryName(const std::filesystem::path& url) {
    const std::filesystem::path name = withoutPartNumber(url.filename().string());
    std::string extension = name.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string stem = name.stem().string();
    if (extension == "tgz" || extension == "tbz" || extension == "tbz2" || extension == "txz")
        return stem + ".tar";
    return stem.empty() ? "data" : stem;
}

} // namespace ArchiveEngine
