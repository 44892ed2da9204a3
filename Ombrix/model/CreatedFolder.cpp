#include "CreatedFolder.h"

#include "BackgroundWork.h"
#include "ItemsOnDisk.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

// Whether only folders lie below `folder`, links not followed; false when it cannot be read through.
bool holdsOnlyFolders(const fs::path& folder) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_symlink(error) || !it->is_directory(error))
            return false;
    }
    return !error;
}

// A result that put nothing on disk: every entry was refused (a plain empty archive still gives its
// empty folder).
bool extractedNothing(const std::optional<ExtractResult>& result) {
    return !result || (result->written.empty() && !result->warnings.empty());
}

} // namespace

CreatedFolder::CreatedFolder(const fs::path& destination) {
    fs::path folder = destination.lexically_normal();
    if (!folder.has_filename())
        folder = folder.parent_path();
    for (; !folder.empty() && !existsOnDisk(folder); folder = folder.parent_path()) {
        folder_ = folder;
        if (folder == folder.parent_path())
            break;
    }
}

QCoro::Task<void> CreatedFolder::removeIfNothingExtracted(const std::optional<ExtractResult>& result) const {
    if (!folder_ || !extractedNothing(result))
        co_return;
    std::function<bool()> removal = [folder = *folder_] {
        std::error_code error;
        return holdsOnlyFolders(folder) && fs::remove_all(folder, error) > 0;
    };
    co_await runInBackground<bool>(std::move(removal));
}
