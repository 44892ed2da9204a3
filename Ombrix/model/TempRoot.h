#pragma once

#include <QString>

#include <filesystem>

// The application's temporary root: "OmbrixTemp" inside the user's private temporary folder
// (ArchiveEngine::systemTempFolder, never a shared /tmp). The first use in the process removes it with
// everything in it and creates it again empty; every use returns the same path. Thread-safe. Throws
// std::filesystem::filesystem_error only when no private temporary folder can be made at all.
const std::filesystem::path& tempRoot();

// A new folder directly inside tempRoot, named prefix + "-" + the first 8 hexadecimal digits
// (upper-case) of a new UUID. A failure to create it is ignored and the path returned all the same;
// a later write there fails in the operation that writes. Work folders stay until the next launch.
std::filesystem::path makeWorkFolder(const QString& prefix);

// Whether `url` lies inside tempRoot (an archive extracted for viewing): a plain text prefix test of
// the paths, as every caller that treats such archives apart uses.
bool isInsideTempRoot(const std::filesystem::path& url);

namespace detail {
// Removes whatever is at `folder` (a link is removed itself, never followed) and creates an empty
// folder there, with any missing parents. Errors are ignored.
void recreateEmptyFolder(const std::filesystem::path& folder);
} // namespace detail
