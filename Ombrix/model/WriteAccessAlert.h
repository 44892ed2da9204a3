#pragma once

#include "UIBus.h"

#include <filesystem>

// FolderAccess::ensureWriteAccess for `destination`; when it refuses, the alert "Can’t Save Here"
// names `folder` (the folder the user chose) and says it cannot be written, instead of ending in
// silence. True when writing may go ahead.
bool ensureWriteAccessOrAlert(UIBus& bus, const std::filesystem::path& destination,
                              const std::filesystem::path& folder);
