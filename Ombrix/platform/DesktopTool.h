#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace Platform {

// Starts one of the desktop's command-line helpers (xdg-open, xdg-email) without waiting for it, and
// calls `failed` when the desktop did not take the request: the program could not be started, crashed,
// or ended with a status other than 0 (as the helpers do when no application handles the request).
// `failed` runs on the main thread, possibly before this returns. The helper's standard error goes to
// ours, its standard output nowhere. Main thread only; never blocks.
void startDesktopTool(const QString& program, const QStringList& arguments, std::function<void()> failed);

} // namespace Platform
