#include "LeftBehindFiles.h"

#include "HeldFile.h"
#include "Uuid.h"

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace ArchiveEngine {
namespace {

constexpr std::string_view outputPrefix = "ombrix-";
constexpr std::string_view hiddenPrefix = ".ombrix-";
constexpr size_t uuidLength = 36;

// Whether `name` begins with `prefix`, a UUID and, when `separated`, a hyphen after it.
bool startsWithMark(std::string_view name, std::string_view prefix, bool separated) {
    const size_t end = prefix.size() + uuidLength;
    return name.starts_with(prefix) && name.size() >= end + (separated ? 1 : 0) &&
           isUuidText(name.substr(prefix.size(), uuidLength)) && (!separated || name[end] == '-');
}

// The names directly inside `folder`; none when it cannot be read.
std::vector<fs::path> itemsIn(const fs::path& folder) {
    std::vector<fs::path> items;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        items.push_back(it->path());
    return items;
}

// Whether `name` is a hidden copy made for a file named `target`: one or more ".ombrix-<UUID>-" before
// that name (a copy staged for a hidden name stands for the visible one), or ".ombrix-<UUID>" alone
// where the target's name is too long to follow it.
bool isStagingCopyOf(std::string_view name, std::string_view target) {
    const size_t markLength = hiddenPrefix.size() + uuidLength;
    if (name.size() == markLength && startsWithMark(name, hiddenPrefix, false))
        return markLength + 1 + target.size() > NAME_MAX;
    bool marked = false;
    while (startsWithMark(name, hiddenPrefix, true)) {
        name.remove_prefix(markLength + 1);
        marked = true;
    }
    return marked && name == target;
}

} // namespace

void removeLeftTempOutputs(const fs::path& folder) {
    // One write's files share its UUID: the output, and the spool files whose names extend it.
    std::map<std::string, std::vector<fs::path>> writes;
    for (const fs::path& item : itemsIn(folder)) {
        const std::string name = item.filename().string();
        if (startsWithMark(name, outputPrefix, true))
            writes[name.substr(0, outputPrefix.size() + uuidLength)].push_back(item);
    }
    for (auto& [uuid, files] : writes) {
        std::ranges::sort(files, {}, [](const fs::path& file) { return file.native().size(); });
        removeIfLeftBehind(files.front(), {files.begin() + 1, files.end()});
    }
}

void removeLeftStagingCopies(const fs::path& archive) {
    const std::string target = archive.filename().string();
    for (const fs::path& item : itemsIn(archive.parent_path().empty() ? "." : archive.parent_path())) {
        if (isStagingCopyOf(item.filename().native(), target))
            removeIfLeftBehind(item);
    }
}

} // namespace ArchiveEngine
