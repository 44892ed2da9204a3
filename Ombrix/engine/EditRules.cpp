#include "EditRules.h"

#include "PathRules.h"

namespace ArchiveEngine {
namespace {

// Whether `path` lies below the folder `folder` (begins with folder + "/").
bool isBelow(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() && path[folder.size()] == '/' && path.starts_with(folder);
}

} // namespace

RenameTable normalizedRenames(const std::map<std::string, std::string>& renames) {
    RenameTable table;
    table.reserve(renames.size());
    for (const auto& [from, to] : renames)
        table.emplace_back(normalize(from), normalize(to));
    return table;
}

bool isDeleted(std::string_view path, const std::vector<std::string>& deletes) {
    for (const std::string& deleted : deletes)
        if (path == deleted || isBelow(path, deleted))
            return true;
    return false;
}

std::string applyRename(const std::string& path, const RenameTable& renames) {
    for (const auto& [from, to] : renames) {
        if (path == from)
            return to;
        if (isBelow(path, from))
            return to + path.substr(from.size());
    }
    return path;
}

} // namespace ArchiveEngine
