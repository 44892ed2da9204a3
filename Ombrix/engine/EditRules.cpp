#include "EditRules.h"

#include "PathRules.h"

namespace ArchiveEngine {
RenameTable normalizedRenames(const std::map<std::string, std::string>& renames) {
    RenameTable table;
    table.reserve(renames.size());
    for (const auto& [from, to] : renames)
        table.emplace_back(normalize(from), normalize(to));
    return table;
}

std::string applyRename(const std::string& path, const RenameTable& renames) {
    for (const auto& [from, to] : renames) {
        if (isAtOrBelow(path, from))
            return to + path.substr(from.size());
    }
    return path;
}

} // namespace ArchiveEngine
