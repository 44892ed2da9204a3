#pragma once

#include <filesystem>
#include <optional>

// One write at a time per archive file. Two rewrites of one file that overlap both start from the old
// file, and the one that finishes last silently discards the other's edit; so a write holds the file's
// lock from before it reads until it has been moved into place. Main thread only.
class ArchiveWriteLock {
public:
    // The lock of `realPath` (the archive's real path, links resolved), or none while another write
    // holds it.
    static std::optional<ArchiveWriteLock> acquire(const std::filesystem::path& realPath);

    ArchiveWriteLock(ArchiveWriteLock&& other) noexcept;
    ArchiveWriteLock& operator=(ArchiveWriteLock&&) = delete;
    ArchiveWriteLock(const ArchiveWriteLock&) = delete;
    ~ArchiveWriteLock();

private:
    explicit ArchiveWriteLock(std::filesystem::path realPath) : path_(std::move(realPath)) {}
    std::optional<std::filesystem::path> path_; // none once moved from
};

// The archive's real path: symbolic links resolved (the file a write must replace), or `url` itself
// when it cannot be resolved (a missing file, which the write then reports).
std::filesystem::path realArchivePath(const std::filesystem::path& url);
