#pragma once

#include "UIBus.h"

#include <filesystem>
#include <vector>

// Shows `urls` selected in the desktop's file manager (Platform::workspace). When the desktop shows
// none of it, the toast "Couldn’t show “name” in the file manager." says so ("… 3 items …" for
// several). Nothing for an empty list, nor while no workspace is installed. Main thread only; never
// blocks. The toast is shown only while `bus` lives.
void revealInFileManager(UIBus& bus, const std::vector<std::filesystem::path>& urls);
