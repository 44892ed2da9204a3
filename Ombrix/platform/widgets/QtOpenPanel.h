#pragma once

#include "OpenPanel.h"

namespace Platform {

// The open panel as a Qt file dialog (Qt's own dialog, so that the message, the accept label and the
// choice of files and folders together behave the same on every desktop). Modal to the active window.
// A panel that chooses folders only chooses one folder. Return on a typed folder opens that folder; a
// folder is chosen only with the action button.
class QtOpenPanel : public OpenPanel {
public:
    std::optional<std::vector<std::filesystem::path>> runModal(const OpenPanelOptions& options) override;
};

} // namespace Platform
