#pragma once

#include <QString>

#include <filesystem>

// The application's temporary root: "OmbrixTemp" inside the user's private temporary folder
// (ArchiveEngine::systemTempFolder, never a shared /tmp). The first use in the process removes it with
// everything in it and creates it again empty; every use returns the same path. Thread-safe; never
// throws (where no folder can be made, later writes into it fail in the operation that writes).
const std::filesystem::path& tempRoot();

// A new folder directly inside tempRoot, named prefix + "-" + the first 8 hexadecimal digits
// (upper-case) of a new UUID, recorded as made by this process. A failure to create it is ignored and
// the path returned all the same; a later write there fails in the operation that writes. Work folders
// stay until their owner removes them, at the latest when the program ends. Thread-safe.
std::filesystem::path makeWorkFolder(const QString& prefix);

// Removes `folder` with everything in it (links removed, never followed) when it is a work folder this
// process made, and forgets it; anything else is left alone. Blocking (a walk of the folder): call it
// off the GUI thread, or use discardWorkFolder. Thread-safe; errors are ignored.
void removeWorkFolder(const std::filesystem::path& folder);

// removeWorkFolder on the thread pool; returns at once. Main thread or worker threads alike.
void discardWorkFolder(std::filesystem::path folder);

// Removes every work folder this process made and has not removed yet: what it extracted for previews,
// drags and nested archives (plain text of encrypted entries among them) must not outlive it. Work
// folders of other processes and tempRoot itself stay. Blocking; called once the program's background
// work has ended.
void removeWorkFolders();

// Removes tempRoot itself when nothing is left in it, so that a program that has ended leaves no empty
// folder behind; the next use of makeWorkFolder makes it again. Called at the end, after
// removeWorkFolders. Errors are ignored.
void removeEmptyTempRoot();

// Whether `url` lies inside tempRoot (an archive extracted for viewing): a plain text prefix test of
// the paths, as every caller that treats such archives apart uses.
bool isInsideTempRoot(const std::filesystem::path& url);

namespace detail {
// Removes whatever is at `folder` (a link is removed itself, never followed) and creates an empty
// folder there, with any missing parents. Errors are ignored.
void recreateEmptyFolder(const std::filesystem::path& folder);
} // namespace detail
