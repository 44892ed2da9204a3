#pragma once

#include "SharePicker.h"

namespace Platform {

// The sharing picker as a popup menu in the active window, at its horizontal middle 40 points below the
// top of its content: "Copy" puts the files on the clipboard as a URI list; "Send by Email…" opens the
// user's mail program (xdg-email) with every file attached; xdg-email's exit status tells whether one
// started.
class ShareMenu : public SharePicker {
public:
    void show(const std::vector<std::filesystem::path>& urls, std::function<void()> emailFailed) override;
};

} // namespace Platform
