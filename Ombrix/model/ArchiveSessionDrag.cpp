// The blocking extraction that a drag out of the archive runs on its worker thread.
#include "ArchiveSession.h"

#include "ArchiveError.h"
#include "Extract.h"

namespace fs = std::filesystem;

namespace {

// The item at `folder`/`name` when it exists (a link counts itself, never followed) directly inside
// `folder`.
std::optional<fs::path> existingItem(const fs::path& folder, const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return std::nullopt;
    const fs::path item = folder / fs::u8path(name);
    std::error_code error;
    if (!fs::exists(fs::symlink_status(item, error)))
        return std::nullopt;
    return item;
}

// The last component of an archive path.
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
        for (const std::string& path : paths) {
            if (auto item = existingItem(folder, nameOf(path)))
                extracted.items.push_back(std::move(*item));
        }
    } catch (const ArchiveError& error) {
        extracted = ExtractedItems{{}, QString::fromStdString(error.errorDescription())};
    } catch (const std::exception& error) {
        extracted = ExtractedItems{{}, QString::fromLocal8Bit(error.what())};
    }
    return extracted;
}
