#pragma once

#include <QHashFunctions>
#include <QList>
#include <QObject>
#include <QString>

#include <filesystem>

// The user's recent archives, newest first, stored in the settings as one bookmark per archive.
// Main thread only. Archives inside the temporary root (opened from inside another archive) are never
// recorded.
class Recents : public QObject {
    Q_OBJECT
public:
    struct Item {
        QString id; // the archive's path
        std::filesystem::path url;

        // Whether this item stands for `url` (same path text).
        bool matches(const std::filesystem::path& url) const;
        bool operator==(const Item&) const = default;
        friend size_t qHash(const Item& item, size_t seed = 0) { return qHash(item.id, seed); }
    };

    static constexpr qsizetype maximumCount = 15;

    // An empty list stored under the settings key `key` ("recents.v1" for the application).
    explicit Recents(QString key, QObject* parent = nullptr);

    const QList<Item>& items() const { return items_; }
    // Replaces the list (the home window's Clear and Remove); call save to store it.
    void setItems(QList<Item> items);
    const QString& key() const { return key_; }

    // Replaces the list with the stored one. A missing or malformed setting loads as empty; a bookmark
    // that no longer resolves is dropped. Starts no security-scoped access.
    void load();
    // Stores the list, one bookmark per item (security-scoped when sandboxed); an item whose bookmark
    // cannot be made is left out.
    void save() const;
    // Moves `url` to the front (once), keeps at most maximumCount items, and saves. Does nothing at all
    // for an archive whose path begins with the temporary root's path.
    void add(const std::filesystem::path& url);

signals:
    void itemsChanged();

private:
    QString key_;
    QList<Item> items_;
};
