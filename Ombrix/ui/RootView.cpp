#include "RootView.h"

#include "AppModel.h"
#include "ModalWait.h"
#include "RevealInFileManager.h"
#include "WindowViews.h"
#include "bus/BusPresentations.h"
#include "home/MacHomeView.h"

#include <QVBoxLayout>

namespace fs = std::filesystem;

RootView::RootView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model),
      presentations_(new BusPresentations(
          this, &model.bus(),
          [&bus = model.bus()](const fs::path& file) { revealInFileManager(bus, {file}); })),
      modalWait_(new ModalWait([this] { showRequested(); }, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&model_, &AppModel::macSessionsChanged, this, &RootView::showContent);
    connect(&model_, &AppModel::pendingCreateChanged, this, &RootView::followPendingCreate);
    connect(&model_, &AppModel::pendingExtractChanged, this, &RootView::followPendingExtract);
    showRequested();
}

// Brings the content and the sheets up to what the model asks for now.
void RootView::showRequested() {
    showContent();
    followPendingCreate();
    followPendingExtract();
}

void RootView::showContent() {
    const std::shared_ptr<ArchiveSession> shown = model_.shownSession();
    const std::optional<QUuid> requested = shown ? std::optional<QUuid>(shown->id()) : std::nullopt;
    if (content_ && requested == shownSession_)
        return;
    if (content_ && modalWait_->holdWhileModal())
        return;
    shownSession_ = requested;
    if (requested)
        setContent(makeArchiveView(model_, shown, this), true);
    else
        setContent(new MacHomeView(model_, this), false);
}

void RootView::setContent(QWidget* content, bool takesFocus) {
    // The old content may be the sender of what led here (a click on a recent archive): it goes once
    // control is back in the event loop.
    if (content_) {
        layout()->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = content;
    layout()->addWidget(content_);
    content_->show();
    content_->lower(); // under the bus's overlay and toast
    // Focus given to the root view goes to its content. An archive window takes it at once, so that
    // its shortcuts work without a click into it first.
    setFocusProxy(content_);
    if (takesFocus)
        content_->setFocus(Qt::OtherFocusReason);
    emit contentChanged(content_);
}

void RootView::followPendingCreate() {
    const auto& pending = model_.pendingCreate();
    if (pending ? createSheet_ && createSources_ == *pending : !createSheet_)
        return;
    // The sheet's own buttons may close it; a panel or alert over it holds the change back.
    if (modalWait_->holdWhileModal(createSheet_))
        return;
    if (!pending) {
        closeSheet(createSheet_);
        return;
    }
    createSources_ = *pending;
    QPointer<RootView> self(this);
    auto completion = [this, self, sources = *pending](std::optional<CreateRequest> request) {
        if (!self)
            return;
        model_.setPendingCreate(std::nullopt);
        if (request)
            model_.create(sources, *request); // runs on; nothing waits for it
    };
    presentSheet(createSheet_, makeNewArchiveSheet(*pending, completion, this),
                 [this] { model_.setPendingCreate(std::nullopt); });
}

void RootView::followPendingExtract() {
    const auto& pending = model_.pendingExtract();
    if (pending ? extractSheet_ && extractArchive_ == *pending : !extractSheet_)
        return;
    if (modalWait_->holdWhileModal(extractSheet_))
        return;
    if (!pending) {
        closeSheet(extractSheet_);
        return;
    }
    extractArchive_ = *pending;
    QPointer<RootView> self(this);
    auto completion = [this, self, archive = *pending](std::optional<ExtractRequest> request) {
        if (!self)
            return;
        model_.setPendingExtract(std::nullopt);
        if (request)
            model_.extract(archive, *request); // runs on; nothing waits for it
    };
    presentSheet(extractSheet_, makeExtractSheet(*pending, completion, this),
                 [this] { model_.setPendingExtract(std::nullopt); });
}

// Shows `sheet` window-modal in `slot`, replacing the sheet there. When the desktop dismisses the
// sheet (Escape, the window manager's close button), `dismissed` clears the request that showed it.
void RootView::presentSheet(QPointer<QDialog>& slot, QDialog* sheet, std::function<void()> dismissed) {
    closeSheet(slot);
    slot = sheet;
    connect(sheet, &QDialog::finished, this, [&slot, sheet, dismissed] {
        if (slot == sheet)
            dismissed();
    });
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

void RootView::closeSheet(QPointer<QDialog>& slot) {
    QDialog* sheet = slot;
    slot = nullptr;
    if (sheet) {
        sheet->hide();
        sheet->deleteLater();
    }
}
