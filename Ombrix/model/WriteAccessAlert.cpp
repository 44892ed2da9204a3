/*
 * Checks access to `destination` but names `folder` in the alert, since the user knows the folder
 * they chose; on false the caller must not write.
 */
#include "WriteAccessAlert.h"

#include "ErrorText.h"
#include "FolderAccess.h"
#include "PathText.h"

bool ensureWriteAccessOrAlert(UIBus& bus, const std::filesystem::path& destination,
                              const std::filesystem::path& folder) {
    if (FolderAccess::ensureWriteAccess(destination))
        return true;
    alert(bus, QStringLiteral("Can’t Save Here"),
          "The folder " + quoted(Platform::pathText(folder)) + " can’t be written. Choose another folder.");
    return false;
}
