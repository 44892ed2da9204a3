// The blocking extraction that a drag out of the archive runs on its worker thread.
#include "ArchiveSession.h"

#include "ArchiveError.h"
#include "Extract.h"
#include "ItemsOnDisk.h"

namespace fs = std::filesystem;

namespace {

// The last component of an archive path: the entry's name.
std::string nameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

ArchiveSession::ExtractedItems ArchiveSession::extractEntriesInto(
    const fs::path& folder, const fs::path& archive, const std::optional<std::string>& password,
    const std::vector<std::string>& paths, const std::string& base, std::stop_token stop) {
    ExtractedItems extracted;
    try {
        ArchiveEngine::extract(archive, folder, password, paths, base, OverwriteMode::replace, {}, stop);
        std::vector<std::string> names;
        names.reserve(paths.size());
        for (const std::string& path : paths)
            names.push_back(nameOf(path));
        extracted.items = itemsPresentIn(folder, names);
    } catch (const ArchiveError& error) {
        extracted = ExtractedItems{{}, QString::fromStdString(error.errorDescription())};
    } catch (const std::exception& error) {
        extracted = ExtractedItems{{}, QString::fromLocal8Bit(error.what())};
    }
    return extracted;
}
