#pragma once

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace Platform {

// What a modal open panel shows and lets the user choose.
struct OpenPanelOptions {
    QString title;
    QString message; // shown above the choices; empty for none
    QString prompt;  // the accept button's label; empty for the panel's own
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    bool canCreateDirectories = false;
    std::optional<std::filesystem::path> directory; // the folder shown first; none for the panel's default
};

// A modal open panel of the desktop. Runs on the main thread and blocks it until the user answers.
class OpenPanel {
public:
    virtual ~OpenPanel() = default;
    // The chosen items in the panel's order when the user confirms (possibly none), none when cancelled.
    virtual std::optional<std::vector<std::filesystem::path>> runModal(const OpenPanelOptions& options) = 0;
};

// The panel that the application installed at launch (not owned; it must outlive its use), or nullptr
// while none is installed, which callers treat as a cancelled panel.
OpenPanel* openPanel();
void setOpenPanel(OpenPanel* panel);

} // namespace Platform
