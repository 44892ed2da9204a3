#pragma once

#include "OpenPanel.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace modeltest {

// An open panel that answers from a script and records what it was asked. Installs itself for its
// lifetime. Without a scripted answer it behaves as cancelled.
class ScriptedOpenPanel : public Platform::OpenPanel {
public:
    using Answer = std::optional<std::vector<std::filesystem::path>>;

    ScriptedOpenPanel() { Platform::setOpenPanel(this); }
    ~ScriptedOpenPanel() override { Platform::setOpenPanel(nullptr); }

    void answer(Answer next, std::function<void()> whileShown = {}) {
        answers_.push_back({std::move(next), std::move(whileShown)});
    }
    const std::vector<Platform::OpenPanelOptions>& shown() const { return shown_; }

    Answer runModal(const Platform::OpenPanelOptions& options) override {
        shown_.push_back(options);
        if (answers_.empty())
            return std::nullopt;
        auto [next, whileShown] = std::move(answers_.front());
        answers_.pop_front();
        if (whileShown)
            whileShown();
        return next;
    }

private:
    struct Scripted {
        Answer answer;
        std::function<void()> whileShown; // what the user does elsewhere while the panel is open
    };
    std::deque<Scripted> answers_;
    std::vector<Platform::OpenPanelOptions> shown_;
};

} // namespace modeltest
