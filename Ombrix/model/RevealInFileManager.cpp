/*
 * Asks the desktop to show items and prepares, before the request goes out, the sentence that a
 * failure toast will display.
 */
#include "RevealInFileManager.h"

#include "ErrorText.h"
#include "PathText.h"
#include "Workspace.h"

#include <QPointer>

namespace fs = std::filesystem;

namespace {

// For one item and `done` "Extracted", the text is "Extracted. Couldn’t show it in the file
// manager."; without `done` the item is named instead.
QString notShownText(const std::vector<fs::path>& urls, const QString& done) {
    if (!done.isEmpty())
        return done + ". Couldn’t show " + (urls.size() == 1 ? "it" : "them") + " in the file manager.";
    const QString what = urls.size() == 1 ? quoted(Platform::fileNameText(urls.front()))
                                          : QString::number(urls.size()) + " items";
    return "Couldn’t show " + what + " in the file manager.";
}

} // namespace

void revealInFileManager(UIBus& bus, const std::vector<fs::path>& urls, const QString& done) {
    Platform::Workspace* workspace = Platform::workspace();
    if (!workspace || urls.empty())
        return;
    // The callback may run after this function has returned, so it owns its text instead of
    // referring to `urls` or `done`, and holds the bus weakly.
    workspace->revealInFileManager(urls, [bus = QPointer<UIBus>(&bus), text = notShownText(urls, done)] {
        if (bus)
            bus->showProblemToast(text);
    });
}
