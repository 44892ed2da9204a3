#pragma once

#include "ArchiveSession.h"
#include "NodeRef.h"
#include "archive/FolderRows.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The browsing state of one archive window: the folder shown, the selected paths, the sort order and
// the search text, and the rows they give. No widgets: the window reads it and forwards the user's
// changes, so its rules can be tested without a window.
//
// Rows are computed from the session's immutable tree. Small tables are computed at once; large
// folders and searches are sorted and searched on the thread pool (a search only after typing pauses),
// and a result that a newer change has overtaken is dropped. Main thread only.
class ArchiveBrowser : public QObject {
    Q_OBJECT
public:
    // Tables with more rows than this, and searches below folders that hold more nodes than this, are
    // computed off the GUI thread.
    static constexpr size_t backgroundThreshold = 5000;

    explicit ArchiveBrowser(std::shared_ptr<ArchiveSession> session, QObject* parent = nullptr);

    const std::shared_ptr<ArchiveSession>& session() const { return session_; }

    // The archive path of the folder shown; "" is the archive root.
    const std::string& folder() const { return folder_; }
    // `folder` under the session's root, or the root itself when it is not there (any more).
    NodeRef currentNode() const;
    // The components of `folder`, for the breadcrumb bar.
    QStringList folderComponents() const;

    // Archive paths of the selected rows, in table order; may hold rows that a search hides.
    const std::vector<std::string>& selection() const { return selection_; }
    // The selected paths that resolve under the session's root, in the order of `selection`.
    NodeRefs selectedNodes() const;
    // The selected rows the table shows, in table order: rows that a search hides are left out. Every
    // command on the selection acts on these only, and the status bar counts these.
    const NodeRefs& shownSelection() const { return shownSelection_; }
    // The selected rows, as the table reports them: replaces the selection.
    void setSelection(std::vector<std::string> paths);
    // The rows selected in the table (indexes into `rows`, in table order): replaces the selection.
    void selectRows(const std::vector<int>& rows);

    const SortOrder& sortOrder() const { return sortOrder_; }
    // Sorts by `column` first; a column that cannot be sorted is ignored.
    void sortBy(ArchiveColumn column, bool ascending);

    const QString& query() const { return query_; }
    void setQuery(const QString& query);

    // The rows the table shows; empty until the session has a listing.
    const FolderRows& rows() const { return rows_; }
    // Whether newer rows are being computed.
    bool rowsPending() const { return pending_ > 0 || debounce_.isActive(); }

    // The listing's format is one that can be rewritten (isEditableFormat). Unlike the session's
    // canEdit, it says nothing of where the archive lies.
    bool formatIsEditable() const;
    // Why the archive is never rewritten, whatever else holds: "Read-only format" for a format that
    // cannot be rewritten, "Read-only file" for a file its user may not write (the session's
    // isReadOnlyFile); none otherwise and without a listing.
    std::optional<QString> readOnlyReason() const;
    // Whether the archive is in use: an operation of it runs, an edit is under way, or the rows of its
    // latest reload are not shown yet (the table still shows the rows of the archive as it was).
    bool archiveInUse() const;
    // Whether the commands that change the archive are offered: the format can be rewritten, the
    // archive is a single file (a multi-part set is never rewritten) its user may write, and it is not
    // in use. An archive
    // opened from inside another one is still offered them; the session refuses the edit with an alert.
    bool canChangeArchive() const;
    // The status bar's text: the count and size of the selected rows shown, or, when none is shown,
    // the archive's counts and sizes; empty without a listing.
    QString statusText() const;

    // Shows `folder`, clearing the selection and the search.
    void open(std::string folder);
    void goToEnclosingFolder();
    // Opens the folder made of the first index + 1 components of `folder`.
    void openBreadcrumb(int index);

signals:
    void folderChanged();
    void queryChanged();
    void selectionChanged();
    void sortOrderChanged();
    // New rows are in place. `sameTable` is true when they show the same folder or search as before
    // (a new sort or a reload), so that the table keeps its scroll position.
    void rowsChanged(bool sameTable);

private:
    void reloaded();
    void refreshRows(bool sameTable);
    void startRows(bool sameTable);
    void applyRows(FolderRows rows, bool sameTable);
    void updateShownSelection();
    void clearShownSelection();
    void addShown(const Node* node); // a row of the table shown that is selected

    std::shared_ptr<ArchiveSession> session_;
    std::string folder_;
    std::vector<std::string> selection_;
    NodeRefs shownSelection_;
    int64_t shownSelectedSize_ = 0;
    SortOrder sortOrder_{SortKey{}};
    QString query_;
    FolderRows rows_;
    uint64_t generation_ = 0;    // raised by every change of the rows' inputs; older results are dropped
    int pending_ = 0;            // background computations still running
    bool reloadPending_ = false; // the rows of the latest reload are still being computed
    bool debouncedSameTable_ = false;
    QTimer debounce_;
};
