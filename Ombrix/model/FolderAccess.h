#pragma once

#include <QString>

#include <filesystem>
#include <vector>

// The save folders that the user has allowed, kept as security-scoped bookmarks in the settings
// (oldest first, at most maximumBookmarks), and the write check that asks for such a permission.
// Main thread only. Only a sandboxed process stores bookmarks or starts access.
namespace FolderAccess {

inline const QString settingsKey = QStringLiteral("folderAccess.v1");
constexpr qsizetype maximumBookmarks = 50;

// The folders whose security-scoped access this process started. Starts empty, only grows; no access
// in it is ever stopped.
const std::vector<std::filesystem::path>& accessedFolders();

// When sandboxed and no folder has been accessed yet: starts access to every stored folder whose
// bookmark resolves, and records each one started.
void restoreBookmarks();

// Whether a new file can be made in `folder`: creates and removes an empty probe file
// ".ombrix-<UUID>" there.
bool canWrite(const std::filesystem::path& folder);

// When sandboxed: appends the folder's bookmark to the stored list (keeping the last maximumBookmarks,
// a folder may stand there several times) and starts access to it.
void rememberFolder(const std::filesystem::path& folder);

// Whether writing at `destination` (a file or folder, existing or not) may go ahead. Probes the nearest
// existing folder: the destination itself, its nearest existing ancestor, or an existing file's folder.
// When the probe fails, asks the user to allow a folder with an open panel; a folder allowed there is
// remembered, and the answer is the probe of the same folder again. False (also for a cancelled
// panel) means the caller must not write; nothing is reported here.
bool ensureWriteAccess(const std::filesystem::path& destination);

namespace detail {
// Empties accessedFolders without stopping any access, so that tests start from a fresh process state.
void forgetAccessedFoldersForTests();
} // namespace detail

} // namespace FolderAccess
