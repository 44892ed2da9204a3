#pragma once

// Observers of the engine's save steps for tests: one that acts at the steps (to widen a race), one
// that records the flushes. Header only: the engine's tests and the model's tests both link the engine.

#include "SaveSteps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace testsupport {

// Calls `act` at every save step while it lives, on the thread that takes the step. Make it on the
// test's thread before the save starts.
class SaveStepHook {
public:
    explicit SaveStepHook(ArchiveEngine::SaveStepObserver act) { ArchiveEngine::observeSaveSteps(std::move(act)); }
    ~SaveStepHook() { ArchiveEngine::observeSaveSteps({}); }
    SaveStepHook(const SaveStepHook&) = delete;
    SaveStepHook& operator=(const SaveStepHook&) = delete;
};

struct RecordedFlush {
    ArchiveEngine::SaveStep step; // fileFlushed or folderFlushed
    ino_t flushed = 0;            // the inode of the file or folder flushed
    off_t flushedSize = 0;
    ino_t watchedThen = 0; // the inode at the watched path at that moment; 0 when nothing was there
};

// Records every flush while it lives. Make it on the test's thread before the save starts; read it once
// the save has ended.
class FlushRecorder {
public:
    explicit FlushRecorder(std::filesystem::path watched)
        : watched_(std::move(watched)), hook_([this](ArchiveEngine::SaveStep step, int fd) {
              if (step != ArchiveEngine::SaveStep::fileFlushed && step != ArchiveEngine::SaveStep::folderFlushed)
                  return;
              struct stat st {};
              ::fstat(fd, &st);
              flushes_.push_back({step, st.st_ino, st.st_size, inodeAt(watched_)});
          }) {}

    const std::vector<RecordedFlush>& flushes() const { return flushes_; }

    // Whether the file now at the watched path was flushed while another file (or none) had its name,
    // and its folder flushed after it took the name.
    ::testing::AssertionResult flushedBeforeItsNameAndFolderAfter() const {
        const ino_t now = inodeAt(watched_);
        const ino_t folder = inodeAt(watched_.parent_path());
        size_t i = 0;
        while (i < flushes_.size() && !(flushes_[i].step == ArchiveEngine::SaveStep::fileFlushed &&
                                         flushes_[i].flushed == now && flushes_[i].watchedThen != now))
            ++i;
        if (i == flushes_.size())
            return ::testing::AssertionFailure() << "the new file was not flushed before it took the name ("
                                                 << flushes_.size() << " flushes)";
        for (++i; i < flushes_.size(); ++i)
            if (flushes_[i].step == ArchiveEngine::SaveStep::folderFlushed && flushes_[i].flushed == folder &&
                flushes_[i].watchedThen == now)
                return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the folder was not flushed after the new file took the name";
    }

    static ino_t inodeAt(const std::filesystem::path& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }

private:
    std::filesystem::path watched_;
    std::vector<RecordedFlush> flushes_;
    SaveStepHook hook_; // last: it goes first, before what it writes to
};

} // namespace testsupport
