/*
 * Looks names up on disk without following links.
 */
#include "ItemsOnDisk.h"

namespace fs = std::filesystem;

bool existsOnDisk(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

std::vector<fs::path> itemsPresentIn(const fs::path& folder, const std::vector<std::string>& names) {
    std::vector<fs::path> items;
    for (const std::string& name : names) {
        // An absolute name would replace `folder` in the join below, and “a/b” would reach deeper
        // than a direct child.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
            continue;
        fs::path item = folder / name;
        if (existsOnDisk(item))
            items.push_back(std::move(item));
    }
    return items;
}
