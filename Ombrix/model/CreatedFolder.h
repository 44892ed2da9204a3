#pragma once

#include "ArchiveTypes.h"

#include <QCoroTask>

#include <filesystem>
#include <optional>

// The folder an extraction is about to create: the outermost of the folders leading to its
// destination that do not exist yet, remembered before the extraction starts. When the extraction then
// puts nothing into it (it failed, was cancelled, its password prompt was cancelled, or every entry was
// refused), the folder is taken away again instead of staying behind empty. A folder that existed
// before is never touched.
class CreatedFolder {
public:
    // Remembers the outermost missing folder on the way to `destination`; nothing when it exists.
    explicit CreatedFolder(const std::filesystem::path& destination);

    // After an extraction ended with `result` (none: failed or cancelled): removes the remembered
    // folder, off the main thread, when the extraction wrote nothing and nothing but folders lies below
    // it (folder entries made before the failure count as nothing).
    QCoro::Task<void> removeIfNothingExtracted(const std::optional<ExtractResult>& result) const;

private:
    std::optional<std::filesystem::path> folder_;
};
