#pragma once

#include "Recents.h"

#include <QWidget>

#include <memory>

class AppModel;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QStackedWidget;

// The right-hand pane of the home window, 290 pixels wide: the header "Recent" with "Clear" while
// there are recent archives, the list of recent archives newest first (or "No recent archives"), and
// libarchive's version at the bottom. A click on a row, or Return on the row chosen with the keyboard,
// opens its archive (the rest of a double click stays out of the archive window that replaces this
// one); each row has a context menu (Open, Extract…, Show in File Manager, Remove from Recents).
// Follows the model's recents as they change. Main thread only.
class RecentsPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int paneWidth = 290;

    explicit RecentsPane(AppModel& model, QWidget* parent = nullptr);

    QPushButton* clearButton() const { return clear_; } // not owned (child)
    QListWidget* list() const { return list_; }         // not owned (child)
    QLabel* emptyLabel() const { return empty_; }       // not owned (child)
    QLabel* versionLabel() const { return version_; }   // not owned (child)

    // The context menu of the row for `item`; the caller shows it.
    std::unique_ptr<QMenu> menuFor(const Recents::Item& item);

private:
    void showItems();
    // Opens the archive of `item`'s row; whether it did.
    bool openRow(QListWidgetItem* item);
    // By value: both change the list that an item may come from.
    void openRecent(const Recents::Item& item);
    void removeRecent(Recents::Item item);
    void clearRecents();
    void showMenuAt(const QPoint& position);

    AppModel& model_;      // not owned; outlives the window
    QPushButton* clear_;   // not owned (child)
    QStackedWidget* body_; // not owned (child)
    QLabel* empty_;        // not owned (child)
    QListWidget* list_;    // not owned (child)
    QLabel* version_;      // not owned (child)
};
