#pragma once

#include "ArchiveSession.h"
#include "NodeRef.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class AppModel;
class ArchiveActions;
class ArchiveBrowser;
class ArchiveCommands;
class ArchiveStatusBar;
class ArchiveTableModel;
class ArchiveTableView;
class BreadcrumbBar;
class DragExtraction;
class DropOverlay;
class QLineEdit;
class QShortcut;
class QStackedWidget;
class QToolBar;

// The window content of one open archive: a toolbar with the archive's commands and the search field,
// the breadcrumb bar, the table of the folder shown (or the loading, password and error states in its
// place) and the status bar. Files dropped on it are added to the folder shown; rows dragged out are
// extracted on the thread pool and handed to the drop target as files. The window title is the
// archive's display name.
//
// The root view makes one for each session it shows, so a newly shown session starts with a fresh
// window state: the root folder, sorted by name, nothing selected, no search. Starts the session's
// load when shown while the session has never been loaded; later loads come from Try Again, Enter
// Password… or an edit. The sheets read and clear the published state of actions(). Main thread only.
class MacArchiveView : public QWidget {
    Q_OBJECT
public:
    // `model` must outlive the view.
    MacArchiveView(std::shared_ptr<ArchiveSession> session, AppModel& model, QWidget* parent = nullptr);
    ~MacArchiveView() override;

    const std::shared_ptr<ArchiveSession>& session() const;
    ArchiveActions& actions() const { return *actions_; }
    ArchiveBrowser& browser() const { return *browser_; }
    ArchiveCommands& commands() const { return *commands_; }

    QToolBar* toolbar() const { return toolbar_; }
    QLineEdit* searchField() const { return search_; }
    BreadcrumbBar* breadcrumbBar() const { return breadcrumbs_; }
    ArchiveTableView* table() const { return table_; }
    ArchiveTableModel* tableModel() const { return tableModel_; }
    ArchiveStatusBar* statusBar() const { return statusBar_; }
    // What fills the region between the bars: the table, a spinner or a placeholder.
    QWidget* content() const;
    DropOverlay* dropOverlay() const { return dropOverlay_; }
    bool dropTargeted() const;

    // Starts extracting `nodes` for a drag out (shown as busy in the status bar until it ends or its
    // drag goes; Escape cancels it). The extraction belongs to the view until it is given to its drag.
    // A drop target that gave up waiting for the files is told to the user as a toast.
    DragExtraction* startDragExtraction(const NodeRefs& nodes);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* makeTable();
    void makeShortcuts();
    void updateContent();
    void pageShown();
    void showRows(bool sameTable);
    void restoreSelection();
    void selectionEdited();
    void sortIndicatorChanged(int column, Qt::SortOrder order);
    void showContextMenu(const QList<int>& rows, const QPoint& globalPosition);
    NodeRefs nodesOfRows(const QList<int>& rows) const;
    void dragSelection();
    void updateBusy();
    void cancelDrags();
    void setDropTargeted(bool targeted);

    ArchiveActions* actions_;             // owned (child)
    ArchiveBrowser* browser_;             // owned (child)
    ArchiveCommands* commands_;           // owned (child)
    QToolBar* toolbar_;                   // owned (child)
    QLineEdit* search_;                   // owned (child)
    BreadcrumbBar* breadcrumbs_;          // owned (child)
    QStackedWidget* stack_;               // owned (child)
    ArchiveTableView* table_;             // owned (child of the stack)
    ArchiveTableModel* tableModel_;       // owned (child)
    QWidget* loading_;                    // owned (child of the stack)
    QWidget* spinner_;                    // owned (child of the stack)
    QWidget* passwordPlaceholder_;        // owned (child of the stack)
    QWidget* errorPlaceholder_ = nullptr; // owned (child of the stack); remade for each error text
    ArchiveStatusBar* statusBar_;         // owned (child)
    DropOverlay* dropOverlay_;            // owned (child)
    QList<QPointer<DragExtraction>>
        drags_;              // not owned: running extractions (children of the view or of a drag)
    QShortcut* cancelDrags_; // owned (child); Escape, only while drags are prepared
    bool restoringSelection_ = false;
};
