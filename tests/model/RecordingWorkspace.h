#pragma once

#include "Workspace.h"

#include <QTimer>

#include <filesystem>
#include <vector>

namespace modeltest {

// A workspace that records what it was asked to show and open. Installs itself for its lifetime. With
// `failing` set it stands for a desktop with no file manager and no applications: every reveal and
// every opening is reported as failed, from the event loop.
class RecordingWorkspace : public Platform::Workspace {
public:
    RecordingWorkspace() { Platform::setWorkspace(this); }
    ~RecordingWorkspace() override { Platform::setWorkspace(nullptr); }

    void revealInFileManager(const std::vector<std::filesystem::path>& urls,
                             Platform::HandOffFailed failed) override {
        revealed.push_back(urls);
        if (failing)
            QTimer::singleShot(0, std::move(failed));
    }
    void openWithDefaultApplication(const std::filesystem::path& url, Platform::HandOffFailed failed) override {
        opened.push_back(url);
        if (failing)
            QTimer::singleShot(0, std::move(failed));
    }

    bool failing = false;
    std::vector<std::vector<std::filesystem::path>> revealed;
    std::vector<std::filesystem::path> opened;
};

} // namespace modeltest
