#pragma once

#include "Workspace.h"

namespace Platform {

// The workspace of a freedesktop desktop: the file manager's D-Bus interface
// org.freedesktop.FileManager1 (ShowItems) selects files; when no file manager answers on the session
// bus, the containing folder is opened with xdg-open instead, whose exit status tells whether the
// desktop could open it. Files open with xdg-open too, for the same reason.
class DesktopWorkspace : public Workspace {
public:
    void revealInFileManager(const std::vector<std::filesystem::path>& urls, HandOffFailed failed) override;
    void openWithDefaultApplication(const std::filesystem::path& url, HandOffFailed failed) override;
};

} // namespace Platform
