/*
 * Fills the Info dialog of one archive in two stages. The constructor lays out an empty form and
 * the Done button on the GUI thread, then hands `gather` to a background task, which turns the
 * listing and the file's modification time into a plain `Facts` value. Back in the dialog,
 * `showFacts` builds the header and the rows from that value and announces that they are ready.
 * Each row's text is also kept under its label, so `value` can answer without searching the
 * widgets.
 */
#include "sheets/ArchiveInfoView.h"

#include "ArchiveSession.h"
#include "ByteFormatter.h"
#include "DateText.h"
#include "DisplayText.h"
#include "OutFormat.h"
#include "PathText.h"
#include "components/FileIcon.h"
#include "components/FormSection.h"
#include "components/OffGuiThread.h"
#include "components/SheetParts.h"
#include "components/TextStyle.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace fs = std::filesystem;

namespace {

constexpr int headerSpacing = 14;
constexpr qreal iconSize = 36;
constexpr int locationLines = 2;

// Uses the error-code overload, so a missing or unreadable file gives no date instead of an
// exception on the background thread; `showFacts` then leaves the Modified row out.
std::optional<Date> modificationDate(const fs::path& file) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(file, error);
    if (error)
        return std::nullopt;
    // The file clock may have another epoch than the system clock, so the time is converted first.
    // `floor` then drops the fraction towards the past: 10.9 s becomes 10 s, and -0.5 s becomes -1
    // s.
    return std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(time));
}

QString yesNo(bool yes) {
    return yes ? QObject::tr("Yes") : QObject::tr("No");
}

// The folder's path as plain, selectable text of at most two lines, cut in the middle when longer.
QPlainTextEdit* locationText(const QString& path, QWidget* parent) {
    auto* text = new QPlainTextEdit(parent);
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text->viewport()->setAutoFillBackground(false);
    text->document()->setDocumentMargin(0);
    const QFontMetrics metrics(text->font());
    // The scroll bars are off, so the fixed height must fit both lines: a line spacing of 17 gives
    // 17 * 2 + 4 = 38 pixels.
    text->setFixedHeight(metrics.lineSpacing() * locationLines + 4);
    // Two lines of the value column hold about this much; the rest goes from the middle.
    constexpr int valueWidth = 250;
    // Elides to 250 * 2 = 500 pixels measured as one line, which then wraps over the two. This
    // shortens the display alone; `showFacts` records the full path for `value`.
    text->setPlainText(metrics.elidedText(path, Qt::ElideMiddle, valueWidth * locationLines));
    return text;
}

// Whether the archive can be edited, and why not: the format's reason comes first.
QString editableText(const ArchiveInfoView::Facts& facts) {
    if (!facts.editable)
        return QObject::tr("No (read-only format)");
    if (facts.readOnlyFile)
        return QObject::tr("No (read-only file)");
    return QObject::tr("Yes");
}

} // namespace

ArchiveInfoView::Facts ArchiveInfoView::gather(const ArchiveListing& listing, const fs::path& archive,
                                               bool readOnlyFile) {
    Facts facts;
    facts.files = listing.fileCount;
    facts.folders = listing.folderCount;
    facts.originalSize = listing.totalSize;
    facts.archiveSize = listing.archiveSize;
    facts.formatName = QString::fromStdString(formatDisplayName(listing.formatName, listing.filters));
    facts.encrypted = listing.hasEncrypted;
    facts.editable = isEditableFormat(listing.formatName);
    facts.readOnlyFile = readOnlyFile;
    facts.modified = modificationDate(archive);
    return facts;
}

ArchiveInfoView::ArchiveInfoView(const ArchiveSession& session, std::function<void()> dismiss,
                                 QWidget* parent)
    : QDialog(parent), dismiss_(std::move(dismiss)), displayName_(session.displayName()), url_(session.url()),
      form_(new QWidget) {
    setWindowTitle(tr("Info"));
    setWindowModality(Qt::WindowModal);
    resize(initialSize);

    auto* formColumn = new QVBoxLayout(form_);
    formColumn->setContentsMargins(sheetMargin, sheetMargin, sheetMargin, sheetMargin);
    formColumn->setSpacing(sheetSectionSpacing);

    auto* buttons = new QDialogButtonBox(this);
    done_ = buttons->addButton(tr("Done"), QDialogButtonBox::AcceptRole);
    setBoldDefault(done_);
    connect(done_, &QPushButton::clicked, this, &ArchiveInfoView::reject);
    layOutScrollingSheet(this, form_, buttons);

    const std::shared_ptr<const ArchiveListing> listing = session.listing();
    // Without a listing there is nothing to gather. `ready_` is set but the signal is not emitted,
    // as nobody can be connected to it during construction; callers check `isReady` first.
    if (!listing) {
        formColumn->addStretch(1);
        ready_ = true;
        return;
    }
    // The listing may be large and the archive may lie on a slow mount: both are read off the GUI
    // thread, once. The task holds the listing itself, so it outlives a closed sheet or session.
    runOffGuiThread<Facts>(
        this,
        [listing, archive = url_, readOnlyFile = session.isReadOnlyFile()] {
            // Works on captured copies: the path and the read-only flag were taken from the
            // session on the GUI thread, so the session itself is not touched here.
            return gather(*listing, archive, readOnlyFile);
        },
        [this](Facts facts) { showFacts(facts); });
}

// Appends to the layout without clearing it, so it must run once per dialog; a second call would
// show each row twice.
void ArchiveInfoView::showFacts(const Facts& facts) {
    auto* formColumn = static_cast<QVBoxLayout*>(form_->layout());

    auto* header = new QWidget(form_);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(headerSpacing);
    headerRow->addWidget(new FileIcon(displayName_, false, iconSize, header), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    name_ = new QLabel(displayName_, header);
    name_->setTextFormat(Qt::PlainText);
    name_->setWordWrap(true);
    setTextStyle(name_, TextStyle::headline);
    format_ = new QLabel(facts.formatName, header);
    format_->setTextFormat(Qt::PlainText);
    setTextStyle(format_, TextStyle::subheadline);
    setTextTint(format_, Tint::secondary);
    texts->addWidget(name_);
    texts->addWidget(format_);
    headerRow->addLayout(texts, 1);
    formColumn->addWidget(header);

    auto* stats = new FormSection(QString(), form_);
    const auto& bytes = Platform::byteFormatter();
    addRow(stats, tr("Files"), QString::number(facts.files));
    addRow(stats, tr("Folders"), QString::number(facts.folders));
    addRow(stats, tr("Original size"), bytes.string(facts.originalSize));
    addRow(stats, tr("Archive size"), bytes.string(facts.archiveSize));
    addRow(stats, tr("Ratio"), QString::fromStdString(ratioText(facts.originalSize, facts.archiveSize)));
    formColumn->addWidget(stats);

    auto* properties = new FormSection(QString(), form_);
    addRow(properties, tr("Encrypted"), yesNo(facts.encrypted));
    addRow(properties, tr("Editable"), editableText(facts));
    if (facts.modified)
        addRow(properties, tr("Modified"), Platform::dateText(facts.modified));
    addRow(properties, tr("Opened with"),
           tr("Ombrix ") + QString::fromStdString(appVersion()) + tr(" by ") + QStringLiteral("Ruvelko"));
    const QString location = Platform::pathText(url_.parent_path());
    // The label stands at the first of the value's two lines.
    QPlainTextEdit* locationValue = locationText(location, properties);
    auto* locationLabel = new QLabel(tr("Location"), properties);
    locationLabel->setTextFormat(Qt::PlainText);
    locationLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    locationLabel->setFixedHeight(locationValue->height());
    properties->addRow(locationLabel, locationValue);
    // This row bypasses `addRow`, whose value widget is a label, so its value has to be recorded
    // by hand.
    values_.insert(tr("Location"), location);
    formColumn->addWidget(properties);
    formColumn->addStretch(1);

    // Set before the signal, so that a slot asking `isReady` already gets the final answer.
    ready_ = true;
    emit ready();
}

// The label is both the row's caption and its key in `values_`; it must be unique in the dialog,
// or a later row replaces the earlier value.
void ArchiveInfoView::addRow(FormSection* section, const QString& label, const QString& value) {
    auto* text = new QLabel(value, section);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextTint(text, Tint::secondary);
    section->addRow(label, text);
    values_.insert(label, value);
}

std::optional<QString> ArchiveInfoView::value(const QString& label) const {
    const auto found = values_.constFind(label);
    if (found == values_.cend())
        return std::nullopt;
    return *found;
}

// Does not call QDialog::reject, so the dialog stays open until the presenter clears its state and
// closes it. Without a callback, nothing happens.
void ArchiveInfoView::reject() {
    if (dismiss_)
        dismiss_();
}
