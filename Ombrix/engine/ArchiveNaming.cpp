/*
 * Works out archive names from file names alone. Suffixes are matched on a lower-cased copy, while
 * the results are cut from the name as it was given, so its letter case survives. Compound tar
 * suffixes are tried before the plain extension, because the text after the last dot would leave
 * ".tar" behind in the stem.
 */
#include "ArchiveNaming.h"

#include "AsciiText.h"
#include "MultiPart.h"

#include <algorithm>

namespace {

namespace fs = std::filesystem;
using ArchiveEngine::lowerAscii;

constexpr std::array<std::string_view, 3> openableTarSuffixes = {".tar.gz", ".tar.bz2", ".tar.xz"};
// The longer list serves archiveBaseName only. A ".tar.lzma" name still opens, through its "lzma"
// extension.
constexpr std::array<std::string_view, 4> baseNameTarSuffixes = {".tar.gz", ".tar.bz2", ".tar.xz",
                                                                 ".tar.lzma"};

// The first of `suffixes` that the lower-cased name ends with; empty when none does.
template <size_t N>
std::string_view compoundSuffix(std::string_view name, const std::array<std::string_view, N>& suffixes) {
    // Lowering ASCII letters keeps the length, so the size of the returned suffix also fits the
    // original name. The result points into the constant tables, not into this local copy.
    const std::string lower = lowerAscii(name);
    for (std::string_view suffix : suffixes)
        if (lower.ends_with(suffix))
            return suffix;
    return {};
}

// Whether anything, a dangling symbolic link included, is at `path`. A path that cannot be examined
// counts as free: writing there then fails with the file system's own error.
bool isTaken(const fs::path& path) {
    std::error_code error;
    const fs::file_type type = fs::symlink_status(path, error).type();
    // The type is none when the status could not be read.
    return type != fs::file_type::not_found && type != fs::file_type::none;
}

} // namespace

bool isSupportedExtension(std::string_view extension) {
    return std::find(supportedExtensions.begin(), supportedExtensions.end(), lowerAscii(extension)) !=
           supportedExtensions.end();
}

std::string_view pathExtension(std::string_view fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    // For a name ending in a dot, this starts at the very end and gives an empty view, the same
    // answer as for no extension.
    return fileName.substr(dot + 1);
}

bool isSupportedArchive(const fs::path& url) {
    const std::string name = url.filename().string();
    if (!compoundSuffix(name, openableTarSuffixes).empty())
        return true;
    if (MultiPart::isPartName(url))
        return true;
    return isSupportedExtension(pathExtension(name));
}

fs::path uniqueURL(const fs::path& url) {
    if (!isTaken(url))
        return url;
    const std::string name = url.filename().string();
    size_t suffixLength = compoundSuffix(name, openableTarSuffixes).size();
    if (suffixLength == 0) {
        const std::string_view extension = pathExtension(name);
        // One more for the dot, which pathExtension leaves out.
        suffixLength = extension.empty() ? 0 : extension.size() + 1;
    }
    // "Backup.TAR.GZ" has a suffix length of 7, so it splits into "Backup" and ".TAR.GZ", and the
    // first candidate is "Backup 2.TAR.GZ". With length 0 the number goes at the end.
    const std::string stem = name.substr(0, name.size() - suffixLength);
    const std::string suffix = name.substr(name.size() - suffixLength);
    for (long long n = 2;; ++n) {
        fs::path candidate = url.parent_path() / (stem + " " + std::to_string(n) + suffix);
        if (!isTaken(candidate))
            return candidate;
    }
}

std::string archiveBaseName(const fs::path& url) {
    // The part number goes first, since it hides the real suffix: "Project.tar.gz.001" must end in
    // ".tar.gz" before the lookup below can match.
    const std::string name = MultiPart::withoutPartNumber(url.filename().string());
    if (const std::string_view suffix = compoundSuffix(name, baseNameTarSuffixes); !suffix.empty())
        return name.substr(0, name.size() - suffix.size());
    const std::string_view extension = pathExtension(name);
    const std::string base = extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
    return base.empty() ? "Archive" : base;
}

namespace ArchiveEngine {

std::string rawEntryName(const std::filesystem::path& url) {
    const std::filesystem::path name = MultiPart::withoutPartNumber(url.filename().string());
    std::string extension = lowerAscii(name.extension().string());
    // The extension of a path includes its dot, which the comparisons below leave out.
    if (!extension.empty())
        extension.erase(0, 1);
    const std::string stem = name.stem().string();
    // These short forms stand for a compressed tar, so the content keeps a tar name instead of
    // losing its type.
    if (extension == "tgz" || extension == "tbz" || extension == "tbz2" || extension == "txz")
        return stem + ".tar";
    return stem.empty() ? "data" : stem;
}

} // namespace ArchiveEngine
