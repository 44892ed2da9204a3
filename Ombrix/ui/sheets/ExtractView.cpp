/*
 * Builds the extraction sheet, fills it with defaults drawn from the archive's path, and turns the
 * state of its widgets into one ExtractRequest. The widgets themselves hold the choices until
 * submit() reads the name, folder, overwrite segment and reveal box together. Both submit() and
 * reject() end in finish(), whose finished_ flag lets the first of them through to the completion
 * and drops later ones.
 */
#include "sheets/ExtractView.h"

#include "AppFolders.h"
#include "ArchiveNaming.h"
#include "TempRoot.h"
#include "components/FormSection.h"
#include "components/SheetParts.h"
#include "sheets/FolderChoice.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

struct OverwriteChoice {
    OverwriteMode mode;
    const char* title;
};
constexpr OverwriteChoice overwriteChoices[] = {{OverwriteMode::keepBoth, "Keep Both"},
                                                {OverwriteMode::replace, "Replace"},
                                                {OverwriteMode::skip, "Skip"}};

} // namespace

// Members are initialised in the order the class declares them, so destination_ exists before
// name_ and folder_ take it as their parent.
ExtractView::ExtractView(fs::path archive, std::optional<int64_t> count, Completion onDone, QWidget* parent)
    : QDialog(parent), onDone_(std::move(onDone)), destination_(new FormSection(header(count), this)),
      name_(new FileNameField(destination_)), folder_(new FolderChoice(tr("Extract to"), destination_)),
      overwrite_(new QButtonGroup(this)), reveal_(new QCheckBox(tr("Show in File Manager when done"), this)) {
    setWindowTitle(tr("Extract"));
    setWindowModality(Qt::WindowModal);
    resize(initialSize);

    name_->setPlaceholderText(tr("Folder name"));
    destination_->addRow(tr("Folder name"), name_);
    destination_->addRow(tr("Inside"), folder_);

    auto* existing = new FormSection(tr("If a file already exists"), this);
    auto* segments = new QWidget(existing);
    segments->setAccessibleName(tr("Existing files"));
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    for (const OverwriteChoice& choice : overwriteChoices) {
        auto* segment = new QToolButton(segments);
        segment->setText(tr(choice.title));
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The mode's integer value becomes the button's id, which is how overwriteButton() finds a
        // segment and how submit() turns checkedId() back into a mode.
        overwrite_->addButton(segment, static_cast<int>(choice.mode));
        segmentRow->addWidget(segment);
    }
    // The group is exclusive by default, so with one segment checked here a click can only move
    // the choice, not clear it. With none checked, checkedId() would be -1 and submit() would cast
    // that to a mode.
    overwrite_->button(static_cast<int>(OverwriteMode::keepBoth))->setChecked(true);
    existing->addRow(segments);

    auto* options = new FormSection(QString(), this);
    reveal_->setChecked(true);
    options->addRow(reveal_);

    auto* buttons = new QDialogButtonBox(this);
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    confirm_ = buttons->addButton(tr("Extract"), QDialogButtonBox::AcceptRole);
    setBoldDefault(confirm_);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &ExtractView::reject);
    connect(confirm_, &QPushButton::clicked, this, &ExtractView::submit);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(sheetMargin, sheetMargin, sheetMargin, sheetMargin);
    column->setSpacing(sheetSectionSpacing);
    column->addWidget(destination_);
    column->addWidget(existing);
    column->addWidget(options);
    column->addStretch(1);
    column->addWidget(buttons);

    // Defaults: named after the archive, beside it, unless it is a nested archive in the temporary root.
    name_->propose(archiveBaseName(archive));
    folder_->setFolder(isInsideTempRoot(archive) ? defaultDestinationFolder() : archive.parent_path());
    name_->setFocus(Qt::OtherFocusReason);
}

QString ExtractView::header(std::optional<int64_t> count) {
    if (!count)
        return tr("Extract All");
    return tr("Extract ") + QString::number(*count) + (*count == 1 ? tr(" item") : tr(" items"));
}

QAbstractButton* ExtractView::overwriteButton(OverwriteMode mode) const {
    return overwrite_->button(static_cast<int>(mode));
}

void ExtractView::submit() {
    std::string name = name_->trimmedName();
    // Keeps the name from adding folder levels: "a/b" becomes "a-b". With a leading slash left in,
    // joining the paths below would drop the chosen folder and take the name as an absolute path.
    std::ranges::replace(name, '/', '-');
    ExtractRequest request;
    // Without a name the entries go straight into the chosen folder.
    request.dest = name.empty() ? folder_->folder() : folder_->folder() / name;
    request.overwrite = static_cast<OverwriteMode>(overwrite_->checkedId());
    request.reveal = reveal_->isChecked();
    finish(std::move(request));
}

// Does not call QDialog::reject(), which would hide the sheet; that is left to the receiver of the
// empty result.
void ExtractView::reject() {
    finish(std::nullopt);
}

void ExtractView::finish(std::optional<ExtractRequest> request) {
    // The flag is set before the completion runs, so a second click, or a close made from inside
    // the completion, stops here.
    if (std::exchange(finished_, true))
        return;
    if (onDone_)
        onDone_(std::move(request));
}
