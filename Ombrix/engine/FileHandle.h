#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace ArchiveEngine {

// An open file with exactly one owner. Every operation that fails throws the platform's file error,
// a std::filesystem::filesystem_error built from errno and naming the file. Destruction closes the
// file and ignores any error; use close() where a failed close matters (a file just written).
class FileHandle {
public:
    FileHandle() = default;
    // Takes ownership of an open descriptor of `path`.
    FileHandle(int fd, std::filesystem::path path);
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The descriptor, still owned here (-1 when none is open).
    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }

    // Reads until `buffer` is full or the file ends; returns the number of bytes read (0 at the end).
    size_t read(std::span<char> buffer);
    // Reads `length` bytes at `offset`; fewer when the file ends first.
    std::string readAt(uint64_t offset, size_t length);
    // Writes all of `data`.
    void write(std::span<const char> data);
    // Moves to `offset` bytes from the start of the file (>= 0).
    void seek(int64_t offset);
    // Sets the file's size; a file made longer reads as zeros there and takes no space for them.
    void resize(int64_t size);
    // Flushes the file's data and size to the disk (a read-only handle may be flushed too).
    void sync();
    // Closes the file; throws when the system reports a failure (the descriptor is released either
    // way). Later calls do nothing.
    void close();
    // Closes the file, ignoring any error. Later calls do nothing.
    void closeQuietly() noexcept;

private:
    [[noreturn]] void fail(const char* what) const;

    int fd_ = -1;
    std::filesystem::path path_;
};

// Throws the platform's file error for `error` (an errno value), naming `path`.
[[noreturn]] void throwFileError(const char* what, const std::filesystem::path& path, int error);

// Writes all of `data` to `fd`, retrying interrupted calls. Returns 0, or the errno of the failure.
int writeAll(int fd, std::span<const char> data) noexcept;

// Flushes the names in `folder` (files made, renamed into or removed from it) to the disk, so that a
// rename survives a power cut. Never throws: by then the names have changed, whatever the disk says.
void syncFolder(const std::filesystem::path& folder);

// Opens an existing file for reading. Throws std::filesystem::filesystem_error.
FileHandle openForReading(const std::filesystem::path& path);

// Creates the file empty (an existing file is emptied) and opens it for writing. Throws
// std::filesystem::filesystem_error, for instance when a folder is in the way.
FileHandle createForWriting(const std::filesystem::path& path);

// Creates a new file and opens it for writing; never opens what is already there and never follows a
// link at `path`. Throws std::filesystem::filesystem_error (EEXIST when anything is in the way).
FileHandle createNew(const std::filesystem::path& path);

} // namespace ArchiveEngine
