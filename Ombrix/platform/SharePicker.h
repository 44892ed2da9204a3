#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace Platform {

// The desktop's sharing picker: offers ways to pass files on, anchored in the application's active
// window. Main thread only; does not block.
class SharePicker {
public:
    virtual ~SharePicker() = default;
    // Offers `urls` (in order); does nothing when the application has no active window. When the user
    // chooses to send them by email and no email application could be started, calls `emailFailed`
    // (on the main thread, possibly later).
    virtual void show(const std::vector<std::filesystem::path>& urls, std::function<void()> emailFailed) = 0;
};

// The picker that the application installed at launch (not owned; it must outlive its use), or nullptr
// while none is installed, which callers treat as having no window to show it in.
SharePicker* sharePicker();
void setSharePicker(SharePicker* picker);

} // namespace Platform
