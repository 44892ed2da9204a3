#pragma once

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

class UIBus;

// The desktop's panels as the application uses them. Main thread only; the two open panels are modal
// and block until the user answers. While the application has installed no panel (Platform::setOpenPanel,
// Platform::setSharePicker) they behave as cancelled, and the share picker as having no window.

// Files (and folders unless `filesOnly`) chosen in an open panel titled `title`, one or several as
// `multiple` says, in the panel's order; empty when cancelled.
std::vector<std::filesystem::path> pickFiles(const QString& title, bool filesOnly, bool multiple);

// A folder chosen in an open panel titled `title` with the accept button "Choose", starting at
// `startFolder` (the panel's own default when none); none when cancelled.
std::optional<std::filesystem::path> chooseFolder(const QString& title,
                                                  const std::optional<std::filesystem::path>& startFolder);

// Offers `urls` to the sharing picker in the active window; does nothing without one. When the user
// chooses email and no email application starts, the toast "Couldn’t start the email app." says so
// (while `bus` lives).
void showSharePicker(UIBus& bus, const std::vector<std::filesystem::path>& urls);
