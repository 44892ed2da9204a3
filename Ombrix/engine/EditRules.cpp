/*
 * Maps entry paths through a table of normalised renames and refuses added files that would stand
 * where a kept entry needs a folder.
 */
#include "EditRules.h"

#include "ArchiveError.h"
#include "PathRules.h"
#include "Utf8.h"

namespace ArchiveEngine {
RenameTable normalizedRenames(const std::map<std::string, std::string>& renames) {
    RenameTable table;
    table.reserve(renames.size());
    // Pairs keep the map's sorted key order, which decides the match applyRename meets first.
    for (const auto& [from, to] : renames)
        table.emplace_back(normalize(from), normalize(to));
    return table;
}

std::string applyRename(const std::string& path, const RenameTable& renames) {
    for (const auto& [from, to] : renames) {
        // The remainder keeps its leading "/", and is empty for an exact match.
        if (isAtOrBelow(path, from))
            return to + path.substr(from.size());
    }
    return path;
}

void refuseFileOverFolder(std::string_view path, bool isFolder, const std::set<std::string>& addedFiles) {
    if (addedFiles.empty())
        return;
    const auto refuseAt = [&](std::string_view folder) {
        const auto it = addedFiles.find(std::string(folder));
        if (it == addedFiles.end())
            return;
        // Without a "/", npos + 1 wraps to 0, giving the whole path.
        const std::string_view name = std::string_view(*it).substr(it->rfind('/') + 1);
        throw ArchiveError::failed("The archive already holds a folder named “" + displayName(name) + "”.");
    };
    // For "a/b/c" this checks "a", then "a/b".
    for (size_t end = path.find('/'); end != std::string_view::npos; end = path.find('/', end + 1))
        refuseAt(path.substr(0, end));
    if (isFolder)
        refuseAt(path);
}

} // namespace ArchiveEngine
