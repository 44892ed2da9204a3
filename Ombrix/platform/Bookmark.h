#pragma once

#include <QByteArray>

#include <filesystem>
#include <optional>

namespace Platform {

// Bookmark data: a small versioned blob of ours that remembers a file or folder by its absolute path,
// so that it can be stored in the settings and found again at the next launch.
namespace Bookmark {

enum class Scope { none, securityScope };

struct Resolved {
    std::filesystem::path url;
    bool securityScoped = false; // whether the bookmark was created with the security scope
};

// Bookmark data for `url` created with or without the security scope; none when `url` is not absolute.
std::optional<QByteArray> create(const std::filesystem::path& url, Scope scope);

// The item that `data` remembers; none when the blob is unreadable (not ours, another version,
// truncated, trailing bytes, or not an absolute path). Resolving never touches the disk, and the
// resolution scope is accepted whatever scope the bookmark was created with.
std::optional<Resolved> resolve(const QByteArray& data, Scope scope);

} // namespace Bookmark
} // namespace Platform
