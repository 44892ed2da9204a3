#pragma once

#include "ArchiveActions.h"
#include "CreateRequest.h"
#include "ExtractRequest.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <optional>

class ArchiveInfoView;
class CreateArchiveView;
class ExtractView;
class PreviewWindow;
class TestResultView;

// The sheets of an archive window: turns the published sheet state of the window's ArchiveActions
// into the Extract, Info, test-result and Convert sheets (window-modal over `host`'s window) and the
// preview window, and carries out what the Extract and Convert sheets return. Every sheet is shown
// while its state is set and closed when the state is cleared; closing a sheet by its own buttons,
// Escape or the window manager clears that state, and a closed sheet gives the keyboard focus back to
// the archive window. A confirmed sheet first clears its state, then starts its work, which nothing
// waits for and which outlives the sheet and the window: it holds the session, and reports through
// the bus. Main thread only.
class ArchiveSheets : public QObject {
    Q_OBJECT
public:
    // Attaches to `host` (the archive window's content; becomes its child) for `actions`, which must
    // outlive the sheets (both belong to the window). Presents whatever state is already set.
    ArchiveSheets(QWidget* host, ArchiveActions& actions);
    ~ArchiveSheets() override;

    // The sheets attached to `host`: the ones it already has (a window attaches them once, whoever
    // asks), else new ones for `actions`.
    static ArchiveSheets* attach(QWidget* host, ArchiveActions& actions);

    // Whether a sheet is shown: the commands on the archive under it are then to be disabled.
    bool isPresenting() const;

    // The sheets and the preview while shown, nullptr otherwise.
    ExtractView* extractSheet() const;
    ArchiveInfoView* infoSheet() const;
    TestResultView* testResultSheet() const;
    CreateArchiveView* convertSheet() const;
    PreviewWindow* previewWindow() const;

    // What the Extract and Convert sheets return: the sheet's state cleared (closing it), then, for a
    // request, the extraction of `target` or the conversion started.
    void finishExtract(const ArchiveActions::ExtractTarget& target, std::optional<ExtractRequest> request);
    void finishConvert(std::optional<CreateRequest> request);

signals:
    // A sheet was shown, or the last one closed.
    void presentingChanged(bool presenting);

private:
    void followExtractTarget();
    void followShowInfo();
    void followTestSheet();
    void followShowConvert();
    void followPreview();
    void present(QPointer<QDialog>& slot, QDialog* sheet);
    void close(QPointer<QDialog>& slot);
    void returnFocus();
    void updatePresenting();

    QWidget* host_;             // not owned (parent)
    ArchiveActions& actions_;   // not owned; the window's
    QPointer<QDialog> extract_; // owned (child of host_) while shown
    QUuid extractId_;
    QPointer<QDialog> info_; // owned (child of host_) while shown
    QPointer<QDialog> test_; // owned (child of host_) while shown
    QUuid testId_;
    QPointer<QDialog> convert_;       // owned (child of host_) while shown
    QPointer<PreviewWindow> preview_; // owned (child of host_) while shown
    bool presenting_ = false;
};
