#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using Date = std::chrono::sys_seconds;

// One entry of a listing.
struct ArchiveItem {
    std::string path;              // normalised, never empty in a listing
    int64_t size = 0;              // uncompressed bytes; 0 for directories
    std::optional<int64_t> packed; // compressed bytes where known
    std::optional<Date> modified;  // whole seconds since 1970, when the header has one
    bool isDirectory = false;
    bool isEncrypted = false;
    std::optional<std::string> symlink; // link target; absent for other entries and empty targets

    bool operator==(const ArchiveItem&) const = default;
};

// The result of listing an archive.
struct ArchiveListing {
    std::vector<ArchiveItem> items;   // archive order; no junk filter, no de-duplication; left empty when
                                      // the listing went straight into a tree (ArchiveEngine::listTree)
    std::string formatName;           // "zip", "7z", "tar", "rar", "rar5", "raw" or libarchive's own name
    std::vector<std::string> filters; // libarchive's read filter names, "none" left out
    bool hasEncrypted = false;
    int64_t archiveSize = 0; // all parts of a multi-part set together
    // Counted over every item listed, so that they are known without the items.
    int64_t fileCount = 0;   // items that are not directories
    int64_t folderCount = 0; // directory items
    int64_t totalSize = 0;   // the sizes of the file items added up

    bool operator==(const ArchiveListing&) const = default;
};

// The result of an extraction.
struct ExtractResult {
    int files = 0;   // regular files written plus symbolic links placed
    int folders = 0; // directory entries created
    int64_t bytes = 0;
    int skipped = 0;                            // entries whose target existed under OverwriteMode::skip
    std::vector<std::filesystem::path> written; // distinct top-level items created, sorted by path
    std::vector<std::string> warnings; // refused or blocked entries and header warnings, in archive order

    bool operator==(const ExtractResult&) const = default;
};

// The result of an integrity test.
struct TestResult {
    int files = 0;     // regular files read to the end
    int64_t bytes = 0; // uncompressed bytes read
    std::vector<std::string> errors;
    // Of the encrypted regular files: those whose data checked out (counted in `files` too), and those
    // whose data failed. A wrong password that slips past a format's password check fails them all.
    int encryptedFiles = 0;
    int encryptedFailures = 0;

    bool operator==(const TestResult&) const = default;
};

// The result of writing an archive.
struct WriteResult {
    std::filesystem::path url;
    int files = 0;
    int64_t inputBytes = 0;
    int64_t outputBytes = 0;

    bool operator==(const WriteResult&) const = default;
};
