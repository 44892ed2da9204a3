/*
 * Keeps dialogs in step with state held elsewhere. Each follower slot reads one piece of published
 * state from `actions_` and shows, replaces or closes the matching dialog; a dialog's callback
 * changes that state instead of closing anything itself, and the change signal leads back to the
 * follower. Four window-modal sheets share `present` and `close`, which also restore the focus and
 * report whether a sheet is up. The preview window is handled apart and does not count as a sheet.
 */
#include "sheets/ArchiveSheets.h"

#include "sheets/ArchiveInfoView.h"
#include "sheets/CreateArchiveView.h"
#include "sheets/ExtractView.h"
#include "sheets/PreviewWindow.h"
#include "sheets/TestResultView.h"

namespace fs = std::filesystem;

ArchiveSheets::ArchiveSheets(QWidget* host, ArchiveActions& actions)
    : QObject(host), host_(host), actions_(actions) {
    connect(&actions_, &ArchiveActions::extractTargetChanged, this, &ArchiveSheets::followExtractTarget);
    connect(&actions_, &ArchiveActions::showInfoChanged, this, &ArchiveSheets::followShowInfo);
    connect(&actions_, &ArchiveActions::testSheetChanged, this, &ArchiveSheets::followTestSheet);
    connect(&actions_, &ArchiveActions::showConvertChanged, this, &ArchiveSheets::followShowConvert);
    connect(&actions_, &ArchiveActions::previewURLChanged, this, &ArchiveSheets::followPreview);
    // The signals report later changes, so state already set at this point is picked up by calling
    // each follower once.
    followExtractTarget();
    followShowInfo();
    followTestSheet();
    followShowConvert();
    followPreview();
}

ArchiveSheets* ArchiveSheets::attach(QWidget* host, ArchiveActions& actions) {
    // An existing instance is returned as it is, and `actions` is then ignored.
    if (auto* attached = host->findChild<ArchiveSheets*>(QString(), Qt::FindDirectChildrenOnly))
        return attached;
    return new ArchiveSheets(host, actions);
}

ArchiveSheets::~ArchiveSheets() {
    // The sheets call back into this object; they go with it.
    for (QPointer<QDialog>* slot : {&extract_, &info_, &test_, &convert_})
        delete slot->data();
    delete preview_.data();
}

bool ArchiveSheets::isPresenting() const {
    return extract_ || info_ || test_ || convert_;
}

ExtractView* ArchiveSheets::extractSheet() const {
    return qobject_cast<ExtractView*>(extract_);
}

ArchiveInfoView* ArchiveSheets::infoSheet() const {
    return qobject_cast<ArchiveInfoView*>(info_);
}

TestResultView* ArchiveSheets::testResultSheet() const {
    return qobject_cast<TestResultView*>(test_);
}

CreateArchiveView* ArchiveSheets::convertSheet() const {
    return qobject_cast<CreateArchiveView*>(convert_);
}

PreviewWindow* ArchiveSheets::previewWindow() const {
    return preview_;
}

void ArchiveSheets::followExtractTarget() {
    const auto& target = actions_.extractTarget();
    if (!target) {
        close(extract_);
        return;
    }
    // The id tells a repeated signal for the shown request from a new request: the same id keeps
    // the sheet and what was entered in it, another id replaces it.
    if (extract_ && extractId_ == target->id)
        return;
    extractId_ = target->id;
    std::optional<int64_t> count;
    if (target->nodes)
        count = static_cast<int64_t>(target->nodes->size());
    // Keeps its own copy of the target, because `finishExtract` clears the published one before it
    // starts the work.
    auto completion = [this, opened = *target](std::optional<ExtractRequest> request) {
        finishExtract(opened, std::move(request));
    };
    present(extract_, new ExtractView(actions_.session()->url(), count, completion, host_));
}

void ArchiveSheets::followShowInfo() {
    if (!actions_.showInfo()) {
        close(info_);
        return;
    }
    if (!info_)
        present(info_, new ArchiveInfoView(
                           *actions_.session(), [this] { actions_.setShowInfo(false); }, host_));
}

void ArchiveSheets::followTestSheet() {
    const auto& sheet = actions_.testSheet();
    if (!sheet) {
        close(test_);
        return;
    }
    if (test_ && testId_ == sheet->id)
        return;
    testId_ = sheet->id;
    present(test_, new TestResultView(
                       sheet->result, [this] { actions_.setTestSheet(std::nullopt); }, host_));
}

void ArchiveSheets::followShowConvert() {
    if (!actions_.showConvert()) {
        close(convert_);
        return;
    }
    if (convert_)
        return;
    auto completion = [this](std::optional<CreateRequest> request) { finishConvert(std::move(request)); };
    const auto& listing = actions_.session()->listing();
    // With no listing the archive counts as not encrypted.
    const CreateArchiveView::Convert source{actions_.session()->url(), listing && listing->hasEncrypted};
    present(convert_, new CreateArchiveView(source, completion, host_));
}

void ArchiveSheets::followPreview() {
    const auto& url = actions_.previewURL();
    if (!url) {
        // The request may come from the preview's own key handler: it goes once control is back in
        // the event loop.
        if (PreviewWindow* preview = std::exchange(preview_, nullptr)) {
            // `preview_` is already empty here, so a request that arrives before the deferred
            // deletion makes a new window instead of reusing this one.
            preview->hide();
            preview->deleteLater();
        }
        return;
    }
    if (!preview_) {
        preview_ = new PreviewWindow(host_);
        connect(preview_, &PreviewWindow::closeRequested, this,
                [this] { actions_.setPreviewURL(std::nullopt); });
        // Navigation just changes the published URL; the change signal then brings the new file to
        // `showItem` below, in the same window.
        connect(preview_, &PreviewWindow::navigateRequested, this,
                [this](const fs::path& file) { actions_.setPreviewURL(file); });
    }
    preview_->showItem(*url, actions_.previewItems());
}

void ArchiveSheets::finishExtract(const ArchiveActions::ExtractTarget& target,
                                  std::optional<ExtractRequest> request) {
    actions_.setExtractTarget(std::nullopt);
    if (request)
        actions_.extract(target, std::move(*request)); // holds the session; runs on without the window
}

void ArchiveSheets::finishConvert(std::optional<CreateRequest> request) {
    actions_.setShowConvert(false);
    if (request)
        actions_.convert(std::move(*request)); // holds the session itself; runs on without the window
}

// Shows `sheet` window-modal over the window in `slot`, replacing what was there.
void ArchiveSheets::present(QPointer<QDialog>& slot, QDialog* sheet) {
    // Replacing the sole open sheet reports presenting false from here and true again at the end;
    // with no sheet open before, just the true is reported.
    close(slot);
    slot = sheet;
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    updatePresenting();
}

void ArchiveSheets::close(QPointer<QDialog>& slot) {
    QDialog* sheet = slot;
    // Emptied first, so `isPresenting` no longer counts the sheet and a nested call finds nothing
    // to close. The deletion is deferred because the sheet's own handler may still be running: a
    // button calls the callback, which clears the state and leads here.
    slot = nullptr;
    if (sheet) {
        sheet->hide();
        sheet->deleteLater();
        returnFocus();
    }
    updatePresenting();
}

// The window's focus goes back into the archive window (its table) unless it already is there: the
// keyboard shortcuts act there.
void ArchiveSheets::returnFocus() {
    const QWidget* focus = host_->window()->focusWidget();
    if (!focus || !host_->isAncestorOf(focus))
        host_->setFocus(Qt::OtherFocusReason);
}

void ArchiveSheets::updatePresenting() {
    const bool presenting = isPresenting();
    // The new value is stored before the signal goes out, so a slot that leads back here does not
    // cause the same report twice.
    if (std::exchange(presenting_, presenting) != presenting)
        emit presentingChanged(presenting);
}
