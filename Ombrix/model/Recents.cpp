/*
 * Keeps a list of paths, newest first, and stores it as bookmarks under one settings key. load and
 * add both replace the list through setItems, which emits itemsChanged. Only add also saves, so a
 * bookmark that doesn't resolve in load is left out of the list but stays in the settings until
 * the next save.
 */
#include "Recents.h"

#include "Bookmark.h"
#include "PathText.h"
#include "Sandbox.h"
#include "TempRoot.h"
#include "UserSettings.h"

namespace fs = std::filesystem;
using Platform::Bookmark::Scope;

namespace {

// Shared by load and save, so that both use the same scope for the bookmarks.
Scope bookmarkScope() {
    return isSandboxed() ? Scope::securityScope : Scope::none;
}

Recents::Item itemFor(const fs::path& url) {
    return {Platform::pathText(url), url};
}

} // namespace

bool Recents::Item::matches(const fs::path& other) const {
    return id == Platform::pathText(other);
}

Recents::Recents(QString key, QObject* parent) : QObject(parent), key_(std::move(key)) {}

void Recents::setItems(QList<Item> items) {
    items_ = std::move(items);
    emit itemsChanged();
}

void Recents::load() {
    QList<Item> loaded;
    for (const QByteArray& blob : Platform::readDataArray(key_)) {
        if (const auto resolved = Platform::Bookmark::resolve(blob, bookmarkScope()))
            loaded.append(itemFor(resolved->url));
    }
    setItems(std::move(loaded));
}

void Recents::save() const {
    QList<QByteArray> blobs;
    for (const Item& item : items_) {
        if (const auto blob = Platform::Bookmark::create(item.url, bookmarkScope()))
            blobs.append(*blob);
    }
    Platform::writeDataArray(key_, blobs);
}

void Recents::add(const fs::path& url) {
    if (isInsideTempRoot(url))
        return;
    QList<Item> updated = items_;
    // Removing before prepending moves a known path to the front instead of listing it twice: A,
    // B, C plus B gives B, A, C.
    updated.removeIf([&](const Item& item) { return item.matches(url); });
    updated.prepend(itemFor(url));
    if (updated.size() > maximumCount)
        updated.resize(maximumCount);
    setItems(std::move(updated));
    save();
}
