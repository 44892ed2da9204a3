#include "OpenPanel.h"

namespace Platform {
namespace {
OpenPanel* installedOpenPanel = nullptr; // not owned; main thread only
} // namespace

OpenPanel* openPanel() {
    return installedOpenPanel;
}
void setOpenPanel(OpenPanel* panel) {
    installedOpenPanel = panel;
}

} // namespace Platform
