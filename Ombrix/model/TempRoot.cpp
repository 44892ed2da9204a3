/*
 * Hands out uniquely named work folders under one temporary root and removes them again. A
 * mutex-guarded set records the folders this process created, and removal first takes a folder out
 * of that set, so unrecorded paths are never deleted. At the end, removeWorkFolders clears what is
 * left, after which the root itself can go.
 */
#include "TempRoot.h"

#include "PathText.h"
#include "PrivateTemp.h"

#include <QThreadPool>
#include <QUuid>

#include <mutex>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The work folders this process made and has not removed yet.
class MadeFolders {
public:
    void add(const fs::path& folder) {
        const std::lock_guard lock(mutex_);
        folders_.insert(folder);
    }
    // Lookup and removal happen under one lock, so of two threads removing the same folder only
    // one gets true and walks the tree.
    bool take(const fs::path& folder) {
        const std::lock_guard lock(mutex_);
        return folders_.erase(folder) > 0;
    }
    // Emptying the set in one step lets the slow deletion run without holding the lock.
    std::set<fs::path> takeAll() {
        const std::lock_guard lock(mutex_);
        return std::exchange(folders_, {});
    }

private:
    std::mutex mutex_;
    std::set<fs::path> folders_;
};

MadeFolders& madeFolders() {
    static MadeFolders folders;
    return folders;
}

void removeTree(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace

namespace detail {

void recreateEmptyFolder(const fs::path& folder) {
    removeTree(folder);
    std::error_code ignored;
    fs::create_directories(folder, ignored);
}

} // namespace detail

const fs::path& tempRoot() {
    // The static initializer runs once even with concurrent first callers, so the root is never
    // emptied again under folders already in use.
    static const fs::path root = [] {
        fs::path folder = ArchiveEngine::systemTempFolder() / "OmbrixTemp";
        detail::recreateEmptyFolder(folder);
        return folder;
    }();
    return root;
}

fs::path makeWorkFolder(const QString& prefix) {
    for (;;) {
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const fs::path folder = tempRoot() / Platform::pathFromText(prefix + "-" + uuid.left(8));
        std::error_code error;
        // Missing parents are created too, which brings the root back if removeEmptyTempRoot has
        // deleted it.
        const bool made = fs::create_directories(folder, error);
        if (!made && !error)
            continue; // the name is taken (by another process's folder): this one takes a name of its own
        // After an error the path is returned but not recorded, so removeWorkFolder will leave it
        // alone.
        if (made)
            madeFolders().add(folder);
        return folder;
    }
}

void removeWorkFolder(const fs::path& folder) {
    if (madeFolders().take(folder))
        removeTree(folder);
}

void discardWorkFolder(fs::path folder) {
    QThreadPool::globalInstance()->start([folder = std::move(folder)] { removeWorkFolder(folder); });
}

void removeWorkFolders() {
    for (const fs::path& folder : madeFolders().takeAll())
        removeTree(folder);
}

void removeEmptyTempRoot() {
    ::rmdir(tempRoot().c_str()); // refused while anything is inside
}

bool isInsideTempRoot(const fs::path& url) {
    return Platform::pathText(url).startsWith(Platform::pathText(tempRoot()));
}
