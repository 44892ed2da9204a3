#pragma once

#include "Workspace.h"

#include <filesystem>
#include <vector>

namespace modeltest {

// A workspace that records what it was asked to show and open. Installs itself for its lifetime.
class RecordingWorkspace : public Platform::Workspace {
public:
    RecordingWorkspace() { Platform::setWorkspace(this); }
    ~RecordingWorkspace() override { Platform::setWorkspace(nullptr); }

    void revealInFileManager(const std::vector<std::filesystem::path>& urls) override {
        revealed.push_back(urls);
    }
    void openWithDefaultApplication(const std::filesystem::path& url) override { opened.push_back(url); }

    std::vector<std::vector<std::filesystem::path>> revealed;
    std::vector<std::filesystem::path> opened;
};

} // namespace modeltest
