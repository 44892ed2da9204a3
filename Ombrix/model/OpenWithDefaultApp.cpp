/*
 * Hands a path to the desktop's workspace and turns its failure callback into a message naming the
 * file.
 */
#include "OpenWithDefaultApp.h"

#include "ErrorText.h"
#include "PathText.h"
#include "Workspace.h"

void openWithDefaultApp(const std::filesystem::path& url, std::function<void(const QString&)> failed) {
    Platform::Workspace* workspace = Platform::workspace();
    if (!workspace)
        return;
    // Built up front and captured by value, so the callback doesn't depend on `url` still
    // existing.
    const QString text = "Couldn’t open " + quoted(Platform::fileNameText(url)) + " with the default app.";
    workspace->openWithDefaultApplication(url, [failed = std::move(failed), text] { failed(text); });
}
