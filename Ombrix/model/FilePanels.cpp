/*
 * Wraps the desktop's open panel and sharing picker in plain function calls. Both choosers fill in
 * an options object and go through one helper, which turns a panel that isn't installed into the
 * same empty optional as a cancelled one.
 */
#include "FilePanels.h"

#include "OpenPanel.h"
#include "SharePicker.h"
#include "UIBus.h"

#include <QPointer>

namespace fs = std::filesystem;

namespace {

std::optional<std::vector<fs::path>> runOpenPanel(const Platform::OpenPanelOptions& options) {
    Platform::OpenPanel* panel = Platform::openPanel();
    return panel ? panel->runModal(options) : std::nullopt;
}

} // namespace

std::vector<fs::path> pickFiles(const QString& title, bool filesOnly, bool multiple) {
    Platform::OpenPanelOptions options;
    options.title = title;
    options.canChooseFiles = true;
    options.canChooseDirectories = !filesOnly;
    options.allowsMultipleSelection = multiple;
    return runOpenPanel(options).value_or(std::vector<fs::path>{});
}

std::optional<fs::path> chooseFolder(const QString& title, const std::optional<fs::path>& startFolder) {
    Platform::OpenPanelOptions options;
    options.title = title;
    options.prompt = "Choose";
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.canCreateDirectories = true;
    options.directory = startFolder;
    const auto chosen = runOpenPanel(options);
    // An accepted answer with an empty list is treated as a cancel, which keeps front() valid
    // below.
    if (!chosen || chosen->empty())
        return std::nullopt;
    return chosen->front();
}

void showSharePicker(UIBus& bus, const std::vector<fs::path>& urls) {
    if (Platform::SharePicker* picker = Platform::sharePicker())
        picker->show(urls, [bus = QPointer<UIBus>(&bus)] {
            // The picker may call back after the bus is gone; the QPointer is null by then, where
            // a plain reference would dangle.
            if (bus)
                bus->showProblemToast(QStringLiteral("Couldn’t start the email app."));
        });
}
