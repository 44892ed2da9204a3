#include "DesktopWorkspace.h"

namespace Platform {

void DesktopWorkspace::revealInFileManager(const std::vector<std::filesystem::path>&) {}

void DesktopWorkspace::openWithDefaultApplication(const std::filesystem::path&) {}

} // namespace Platform
