#include "Workspace.h"

namespace Platform {
namespace {
Workspace* installedWorkspace = nullptr; // not owned; main thread only
} // namespace

Workspace* workspace() {
    return installedWorkspace;
}
void setWorkspace(Workspace* workspace) {
    installedWorkspace = workspace;
}

} // namespace Platform
