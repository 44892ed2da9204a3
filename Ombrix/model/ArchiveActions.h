#pragma once

#include "ArchiveSession.h"
#include "ArchiveTypes.h"
#include "CreateRequest.h"
#include "ExtractRequest.h"
#include "NodeRef.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppModel;

// The commands of one archive window and the window's sheet state. The window creates one for its
// session and keeps it for its life. Main thread only. A command keeps its session alive while it
// works; when the actions object itself is destroyed meanwhile (the window closed), the command ends
// without touching it. Every failure of the session's operations has been reported by the session.
class ArchiveActions : public QObject {
    Q_OBJECT
public:
    // What the extract sheet is to extract; a new id for every request, so asking twice shows it again.
    struct ExtractTarget {
        QUuid id;
        std::optional<NodeRefs> nodes; // none: the whole archive
        std::string base;              // the archive folder being viewed, removed from extracted paths
    };

    // A test result to show; a new id for every test.
    struct TestSheet {
        QUuid id;
        TestResult result;
    };

    // All sheet state empty. `model` must outlive the window (it is held by QPointer all the same).
    ArchiveActions(std::shared_ptr<ArchiveSession> session, AppModel& model, QObject* parent = nullptr);

    const std::shared_ptr<ArchiveSession>& session() const { return session_; }
    AppModel* model() const;

    // Published sheet state; set here or by the window, cleared by the sheets when they close. Each
    // change emits its signal.
    const std::optional<ExtractTarget>& extractTarget() const { return extractTarget_; }
    void setExtractTarget(std::optional<ExtractTarget> target);
    bool showInfo() const { return showInfo_; }
    void setShowInfo(bool show);
    const std::optional<TestSheet>& testSheet() const { return testSheet_; }
    void setTestSheet(std::optional<TestSheet> sheet);
    bool showConvert() const { return showConvert_; }
    void setShowConvert(bool show);
    // The file shown in the preview window; none hides it.
    const std::optional<std::filesystem::path>& previewURL() const { return previewURL_; }
    void setPreviewURL(std::optional<std::filesystem::path> url);
    // The items the preview window can page through; replaced, never cleared.
    const std::vector<std::filesystem::path>& previewItems() const { return previewItems_; }

    // A file entry is extracted for viewing: a nested archive opens as a new session named
    // "<displayName> › <entry name>" (which removes its copy when closed), anything else is shown in the
    // preview window. Folders are ignored.
    QCoro::Task<void> open(NodeRef node);
    // The entry (a folder too) is extracted for viewing and opened with its default application; when
    // the desktop opens nothing, a problem toast says so (::openWithDefaultApp).
    QCoro::Task<void> openWithDefaultApp(NodeRef node);
    // Whether dragging `nodes` out needs the archive's password first: one of them is, or holds, an
    // encrypted entry, and the session knows no password yet. A drag cannot wait for a prompt, and
    // without the password it would deliver nothing.
    bool dragNeedsPassword(const NodeRefs& nodes) const;
    // Asks for the archive's password as opening an entry does: extracts one small encrypted entry of
    // `nodes` behind the overlay (the password prompt and its retries come with it) and removes that
    // copy again. Once the password works, the session keeps it and the toast "Password accepted. Drag
    // “<name>” again." (or "… Drag the N items again.") says what to do; a cancelled prompt says nothing.
    QCoro::Task<void> askPasswordForDrag(NodeRefs nodes);
    // The extraction of a confirmed Extract sheet: write access to the request's destination obtained
    // (else an alert), `target` extracted there, then reported (reportExtraction; revealed when the
    // request asks). It runs on and reports when the window and these actions go meanwhile, as long as
    // the application model lives.
    QCoro::Task<void> extract(ExtractTarget target, ExtractRequest request);
    // The whole archive extracted beside the archive file: into the folder itself when the archive holds
    // a single top folder whose name is free there, else into a new folder named after the archive.
    QCoro::Task<void> extractHere();
    // The entries removed from the archive ("Deleting"); nothing for an empty list.
    QCoro::Task<void> deleteNodes(NodeRefs nodes);
    // A new name asked for, then the entry renamed ("Renaming"). A name that is empty, ".", "..", holds
    // "/" or "\", or passes 255 bytes is refused with the alert "Invalid Name" that says why; a name
    // taken in the folder shows "Name Taken". Cancel, or the name unchanged, does nothing.
    QCoro::Task<void> rename(NodeRef node);
    // A name asked for, then an empty folder made in the archive folder `folder` ("Creating folder");
    // names refused as for rename.
    QCoro::Task<void> newFolder(std::string folder);
    // Files and folders added below the archive folder `folder` ("Adding N item(s)"), then the toast
    // "Added N item(s)". Nothing for an empty list.
    QCoro::Task<void> add(std::vector<std::filesystem::path> urls, std::string folder);
    // The integrity test; its result shows in the test-result sheet.
    QCoro::Task<void> test();
    // The archive converted into the request's file and format, then the toast "Saved …"; the new file
    // opens on top when the request asks. A refused write access shows an alert naming the folder.
    QCoro::Task<void> convert(CreateRequest request);

signals:
    void extractTargetChanged();
    void showInfoChanged();
    void testSheetChanged();
    void showConvertChanged();
    void previewURLChanged();
    void previewItemsChanged();

private:
    std::shared_ptr<ArchiveSession> session_;
    QPointer<AppModel> model_; // not owned: the model outlives every window
    std::optional<ExtractTarget> extractTarget_;
    bool showInfo_ = false;
    std::optional<TestSheet> testSheet_;
    bool showConvert_ = false;
    std::optional<std::filesystem::path> previewURL_;
    std::vector<std::filesystem::path> previewItems_;
};
