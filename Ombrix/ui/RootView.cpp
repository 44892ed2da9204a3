#include "RootView.h"

#include "AppModel.h"
#include "BusPresentations.h"
#include "MacHomeView.h"
#include "WindowViews.h"
#include "Workspace.h"

#include <QVBoxLayout>

namespace fs = std::filesystem;

namespace {

void revealInFileManager(const fs::path& file) {
    if (Platform::Workspace* workspace = Platform::workspace())
        workspace->revealInFileManager({file});
}

} // namespace

RootView::RootView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model),
      presentations_(new BusPresentations(this, &model.bus(), revealInFileManager)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&model_, &AppModel::macSessionsChanged, this, &RootView::showContent);
    connect(&model_, &AppModel::pendingCreateChanged, this, &RootView::followPendingCreate);
    connect(&model_, &AppModel::pendingExtractChanged, this, &RootView::followPendingExtract);
    showContent();
    followPendingCreate();
    followPendingExtract();
}

void RootView::showContent() {
    const auto& sessions = model_.macSessions();
    if (sessions.isEmpty()) {
        if (content_ == nullptr || shownSession_) {
            shownSession_.reset();
            setContent(new MacHomeView(model_, this));
        }
        return;
    }
    const std::shared_ptr<ArchiveSession>& last = sessions.last();
    if (shownSession_ == last->id())
        return;
    shownSession_ = last->id();
    setContent(makeArchiveView(model_, last, this));
}

void RootView::setContent(QWidget* content) {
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
    emit contentChanged(content_);
}

void RootView::followPendingCreate() {
    const auto& pending = model_.pendingCreate();
    if (!pending) {
        closeSheet(createSheet_);
        return;
    }
    if (createSheet_ && createSources_ == *pending)
        return;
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
    if (!pending) {
        closeSheet(extractSheet_);
        return;
    }
    if (extractSheet_ && extractArchive_ == *pending)
        return;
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
