#pragma once

#include <filesystem>

namespace Platform {

// Security-scoped access to a file or folder outside the sandbox. Here it is bookkeeping only: access
// can be started only when the process is sandboxed (isSandboxed), and every start is counted until a
// matching stop. Thread-safe.
namespace SecurityScope {

// Starts access to `url`; true when it was started (sandboxed), false otherwise.
bool startAccessing(const std::filesystem::path& url);

// Ends one access started by startAccessing; does nothing when none is open for `url`.
void stopAccessing(const std::filesystem::path& url);

// Whether at least one access to `url` is open.
bool isAccessing(const std::filesystem::path& url);

} // namespace SecurityScope
} // namespace Platform
