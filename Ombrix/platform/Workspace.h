#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace Platform {

// Called when the desktop did not take a hand-off (nothing could show or open it): on the main thread,
// possibly before the call that handed it over returns.
using HandOffFailed = std::function<void()>;

// The desktop's file workspace: showing files in the file manager and opening them with the
// application the desktop associates with their type. Main thread only; never blocks.
class Workspace {
public:
    virtual ~Workspace() = default;
    // Shows `urls` selected in the file manager; when no file manager answers, opens the folder that
    // contains the first of them; when that fails too, calls `failed`. Does nothing for an empty list.
    virtual void revealInFileManager(const std::vector<std::filesystem::path>& urls,
                                     HandOffFailed failed) = 0;
    // Opens `url` (a file or a folder) with its default application; when nothing opens it (the desktop
    // has no application for its type), calls `failed`.
    virtual void openWithDefaultApplication(const std::filesystem::path& url, HandOffFailed failed) = 0;
};

// The workspace that the application installed at launch (not owned; it must outlive its use), or
// nullptr while none is installed, which callers treat as a desktop that shows and opens nothing.
Workspace* workspace();
void setWorkspace(Workspace* workspace);

} // namespace Platform
