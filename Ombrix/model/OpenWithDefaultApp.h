#pragma once

#include <QString>

#include <filesystem>
#include <functional>

// Opens `url` with the application the desktop associates with its type (Platform::workspace). When the
// desktop opens nothing (no application for the type), `failed` is called on the main thread (possibly
// before this returns) with the text that says so: "Couldn’t open “name” with the default app.". Nothing while no workspace is
// installed. Main thread only; never blocks.
void openWithDefaultApp(const std::filesystem::path& url, std::function<void(const QString&)> failed);
