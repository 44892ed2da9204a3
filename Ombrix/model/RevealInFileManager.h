#pragma once

#include "UIBus.h"

#include <QString>

#include <filesystem>
#include <vector>

// Shows `urls` selected in the desktop's file manager (Platform::workspace). When the desktop shows
// none of it, the problem toast "Couldn’t show “name” in the file manager." says so ("… 3 items …" for
// several). `done`, when given, is what was just done with the items, shown in a toast that the
// failure's toast replaces: that one then says both, "<done>. Couldn’t show it in the file manager."
// ("… them …" for several), so that the result is not lost. Nothing for an empty list, nor while no
// workspace is installed. Main thread only; never blocks. The toast is shown only while `bus` lives.
void revealInFileManager(UIBus& bus, const std::vector<std::filesystem::path>& urls, const QString& done = {});
