#pragma once

// Records the flushes a save makes (through the engine's save steps), with what stood at a watched path
// at each one, so that a test can tell whether a new file reached the disk before it took its name and
// its folder after. Header only: the engine's tests and the model's tests both link the engine.

#include "SaveSteps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace testsupport {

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
    explicit FlushRecorder(std::filesystem::path watched) : watched_(std::move(watched)) {
        ArchiveEngine::observeSaveSteps([this](ArchiveEngine::SaveStep step, int fd) {
            if (step != ArchiveEngine::SaveStep::fileFlushed && step != ArchiveEngine::SaveStep::folderFlushed)
                return;
            struct stat st {};
            ::fstat(fd, &st);
            flushes_.push_back({step, st.st_ino, st.st_size, inodeAt(watched_)});
        });
    }
    ~FlushRecorder() { ArchiveEngine::observeSaveSteps({}); }
    FlushRecorder(const FlushRecorder&) = delete;
    FlushRecorder& operator=(const FlushRecorder&) = delete;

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
};

} // namespace testsupport
