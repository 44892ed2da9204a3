/*
 * Finds out whether a destination can be written and, when it can't, asks for permission through
 * an open panel. ensureWriteAccess drives the rest: it restores the stored bookmarks, probes the
 * nearest existing folder with a real file, and after a failure lets the user choose a folder and
 * probes again. Restoring and remembering share one process-wide list of started folders.
 */
#include "FolderAccess.h"

#include "Bookmark.h"
#include "OpenPanel.h"
#include "PathText.h"
#include "Sandbox.h"
#include "SecurityScope.h"
#include "UserSettings.h"

#include <QFile>
#include <QUuid>

namespace fs = std::filesystem;
using Platform::Bookmark::Scope;

namespace FolderAccess {
namespace {

std::vector<fs::path>& startedFolders() {
    static std::vector<fs::path> folders;
    return folders;
}

void startAccess(const fs::path& folder) {
    if (Platform::SecurityScope::startAccessing(folder))
        startedFolders().push_back(folder);
}

// The destination itself when something exists there, else its nearest existing ancestor (stopping
// at the root); an existing file gives its folder.
fs::path probedFolder(const fs::path& destination) {
    // A trailing slash gives an empty filename, so “/a/b/” becomes “/a/b” and each step up below
    // removes a real folder.
    fs::path candidate = destination.has_filename() ? destination : destination.parent_path();
    std::error_code ec;
    while (!fs::exists(candidate, ec)) {
        // “/a” has two components, “/” and “a”, and may still step up to “/”. A single component
        // ends the search: the parent of the root is the root itself, so the loop would never
        // finish.
        if (std::distance(candidate.begin(), candidate.end()) < 2)
            break;
        candidate = candidate.parent_path();
    }
    if (fs::exists(candidate, ec) && !fs::is_directory(candidate, ec))
        candidate = candidate.parent_path();
    return candidate;
}

QString lastPathComponent(const fs::path& folder) {
    return folder.has_filename() ? Platform::pathText(folder.filename()) : Platform::pathText(folder);
}

bool userAllowsFolder(const fs::path& folder) {
    Platform::OpenPanel* panel = Platform::openPanel();
    if (!panel)
        return false;
    Platform::OpenPanelOptions options;
    options.title = "Allow Ombrix to save here";
    options.message = "Ombrix needs your permission to save files in “" + lastPathComponent(folder) +
                      "”. Click Allow to continue.";
    options.prompt = "Allow";
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.canCreateDirectories = true;
    options.directory = folder;
    const auto chosen = panel->runModal(options);
    if (!chosen || chosen->empty())
        return false;
    // This has to come before the return, as it starts the access that the second probe in
    // ensureWriteAccess relies on.
    rememberFolder(chosen->front());
    return true;
}

} // namespace

const std::vector<fs::path>& accessedFolders() {
    return startedFolders();
}

void restoreBookmarks() {
    // Once an access has started, this does nothing, so ensureWriteAccess can call it each time
    // without starting the stored folders twice. While the list is still empty, the settings are
    // read again.
    if (!isSandboxed() || !startedFolders().empty())
        return;
    for (const QByteArray& blob : Platform::readDataArray(settingsKey)) {
        if (const auto resolved = Platform::Bookmark::resolve(blob, Scope::securityScope))
            startAccess(resolved->url);
    }
}

bool canWrite(const fs::path& folder) {
    const QString name = ".ombrix-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QFile probe(Platform::pathText(folder / Platform::pathFromText(name)));
    // NewOnly: never truncate or follow anything already there.
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

void rememberFolder(const fs::path& folder) {
    if (!isSandboxed())
        return;
    const auto blob = Platform::Bookmark::create(folder, Scope::securityScope);
    if (!blob)
        return;
    QList<QByteArray> blobs = Platform::readDataArray(settingsKey);
    blobs.append(*blob);
    // New entries go to the end, so the oldest are cut from the front: 51 with a limit of 50 lose
    // the first.
    if (blobs.size() > maximumBookmarks)
        blobs.remove(0, blobs.size() - maximumBookmarks);
    Platform::writeDataArray(settingsKey, blobs);
    startAccess(folder);
}

bool ensureWriteAccess(const fs::path& destination) {
    restoreBookmarks();
    const fs::path folder = probedFolder(destination);
    if (canWrite(folder))
        return true;
    return userAllowsFolder(folder) && canWrite(folder);
}

namespace detail {
void forgetAccessedFoldersForTests() {
    startedFolders().clear();
}
} // namespace detail

} // namespace FolderAccess
