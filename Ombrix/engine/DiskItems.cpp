#include "DiskItems.h"

#include "ArchiveError.h"

#include <algorithm>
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
// Links are not entered; a folder that cannot be listed contributes nothing.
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
    return path == "__MACOSX" || path.starts_with("__MACOSX/") ||
           path.find("/__MACOSX/") != std::string_view::npos;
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
        const std::string name(lastComponent(source.native()));
        const auto kind = classify(source);
        if (!kind)
            throw ArchiveError::failed("Not found: " + source.string());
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
            if (const auto child = classify(url))
                items.push_back({url, joined(prefix, inArchive), child->kind, child->size});
        }
    }
    return items;
}

} // namespace ArchiveEngine
