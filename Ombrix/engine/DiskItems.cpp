#include "DiskItems.h"

#include "ArchiveError.h"
#include "FileHandle.h"
#include "PathRules.h"
#include "SpecialFile.h"
#include "Utf8.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace ArchiveEngine {
namespace {

std::string_view lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return (slash == std::string_view::npos || path.size() == 1) ? path : path.substr(slash + 1);
}

// Every descendant of `folder` as a path relative to it ("a", "a/b", …), in no particular order.
// Links are not entered. A folder that cannot be listed (no permission, a path too long) is the
// system's error: leaving it out would make an incomplete archive look complete.
void appendSubpaths(const fs::path& folder, const std::string& relative, std::vector<std::string>& out) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::string sub = relative.empty() ? name : relative + "/" + name;
        std::error_code typeError;
        const bool isFolder = !it->is_symlink(typeError) && it->is_directory(typeError);
        if (isFolder)
            appendSubpaths(it->path(), sub, out);
        out.push_back(std::move(sub));
    }
    if (ec)
        throw fs::filesystem_error("Cannot read folder", folder, ec);
}

// The kind of a descendant: none when it vanished since its folder was listed or is of a kind that is
// not archived; the system's error when it cannot be looked at.
std::optional<Classification> classifyDescendant(const fs::path& url) {
    struct stat st {};
    if (::lstat(url.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throwFileError("Cannot read attributes", url, errno);
    }
    return classify(url);
}

// The name a chosen item gets in the archive: the last component of its real path, so "." and ".."
// are named after the folders they stand for.
std::string sourceName(const fs::path& source) {
    const std::string given(lastComponent(source.native()));
    if (given != "." && given != "..")
        return given;
    std::error_code ec;
    const fs::path real = fs::absolute(source, ec).lexically_normal();
    return std::string(lastComponent(ec ? given : real.native()));
}

std::string joined(std::string_view prefix, std::string_view path) {
    if (prefix.empty())
        return std::string(path);
    std::string out(prefix);
    out += '/';
    out += path;
    return out;
}

} // namespace

bool isJunk(std::string_view path) {
    const std::string_view name = lastComponent(path);
    if (name == ".DS_Store" || name.starts_with("._") || name == "Thumbs.db" || name == "desktop.ini")
        return true;
    return isAtOrBelow(path, "__MACOSX") || path.find("/__MACOSX/") != std::string_view::npos;
}

std::optional<Classification> classify(const fs::path& url) {
    struct stat st {};
    if (::lstat(url.c_str(), &st) != 0)
        return std::nullopt;
    if (S_ISDIR(st.st_mode))
        return Classification{DiskItem::Kind::dir, 0};
    if (S_ISLNK(st.st_mode))
        return Classification{DiskItem::Kind::link, 0};
    if (S_ISREG(st.st_mode))
        return Classification{DiskItem::Kind::file, static_cast<int64_t>(st.st_size)};
    return std::nullopt;
}

std::vector<DiskItem> collectItems(const std::vector<fs::path>& sources, bool excludeJunk,
                                   std::string_view prefix) {
    std::vector<DiskItem> items;
    for (const fs::path& source : sources) {
        const std::string name = sourceName(source);
        const auto kind = classify(source);
        if (!kind)
            throw ArchiveError::failed(isSpecialFile(source) ? notRegularFileText(source)
                                                             : "Not found: " + displayName(source.native()));
        if (excludeJunk && isJunk(name))
            continue;
        items.push_back({source, joined(prefix, name), kind->kind, kind->size});
        if (kind->kind != DiskItem::Kind::dir)
            continue;

        std::vector<std::string> subpaths;
        appendSubpaths(source, {}, subpaths);
        std::sort(subpaths.begin(), subpaths.end()); // byte order of UTF-8 is code-point order
        for (const std::string& sub : subpaths) {
            const std::string inArchive = name + "/" + sub;
            if (excludeJunk && isJunk(inArchive))
                continue;
            const fs::path url = source / sub;
            if (const auto child = classifyDescendant(url))
                items.push_back({url, joined(prefix, inArchive), child->kind, child->size});
        }
    }
    return items;
}

} // namespace ArchiveEngine
