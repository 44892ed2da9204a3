#pragma once

#include "NodeRef.h"

#include <QObject>

#include <filesystem>
#include <vector>

class ArchiveActions;
class ArchiveBrowser;
class QAction;
class QMenu;
class QWidget;

// The commands of an archive window: the toolbar's actions with their labels, shortcuts and enabling
// rules, the Extract and More menus, the table's context menu and primary action, and adding dropped
// files. Almost every command hands over to ArchiveActions, the session or the application model and
// starts their work without waiting for it. Enabling follows the browser's state at once. Main thread
// only.
class ArchiveCommands : public QObject {
    Q_OBJECT
public:
    // `browser` and `actions` must outlive the commands (the window owns all three).
    ArchiveCommands(ArchiveBrowser& browser, ArchiveActions& actions, QObject* parent = nullptr);

    // Toolbar and menu actions (owned by the commands, as their children).
    QAction* close() const { return close_; }
    QAction* add() const { return add_; }
    QAction* extractTo() const { return extractTo_; }
    QAction* extractHere() const { return extractHere_; }
    QAction* test() const { return test_; }
    QAction* quickLook() const { return quickLook_; }
    QAction* deleteSelection() const { return delete_; }
    QAction* newFolder() const { return newFolder_; }
    QAction* rename() const { return rename_; }
    QAction* convert() const { return convert_; }
    QAction* shareArchive() const { return shareArchive_; }
    QAction* showInFileManager() const { return showInFileManager_; }
    QAction* info() const { return info_; }
    QAction* enclosingFolder() const { return enclosingFolder_; }

    // The Extract button's menu and the More menu (owned by the commands).
    QMenu* extractMenu() const { return extractMenu_; }
    QMenu* moreMenu() const { return moreMenu_; }

    // Fills `menu` with the context menu of the rows `nodes` (none: a click beside the rows).
    void fillContextMenu(QMenu& menu, const NodeRefs& nodes);
    // The table's primary action (double-click, Return) on the rows `nodes`: opens one folder or file.
    void primaryAction(const NodeRefs& nodes);
    // Files dropped on the window: added to the current folder, unless no listing exists or the archive
    // is in use (ArchiveBrowser::archiveInUse). True when the drop is taken.
    bool handleDrop(const std::vector<std::filesystem::path>& urls);

    // Extraction requests for the extract sheet.
    void extractAll();
    void extract(const NodeRefs& nodes);
    void extractToSelection();

    // Recomputes the enabled state of the actions from the browser (called on every change).
    void update();

private:
    struct ActionRow;
    std::vector<ActionRow> actionRows();
    QAction* action(const ActionRow& row);
    void addFiles();
    void openNode(const NodeRef& node);
    void deleteNodes(const NodeRefs& nodes);
    void share(const NodeRefs& nodes);

    ArchiveBrowser& browser_;
    ArchiveActions& actions_;
    QAction* close_;
    QAction* add_;
    QAction* extractTo_;
    QAction* extractHere_;
    QAction* test_;
    QAction* quickLook_;
    QAction* delete_;
    QAction* newFolder_;
    QAction* rename_;
    QAction* convert_;
    QAction* shareArchive_;
    QAction* showInFileManager_;
    QAction* info_;
    QAction* enclosingFolder_;
    QMenu* extractMenu_; // owned (deleted with the commands)
    QMenu* moreMenu_;    // owned (deleted with the commands)
};
