/*
 * Builds the bar's widgets once, then changes just their texts and visibility. update() reads the
 * listing, the counts text and the read-only reason from the browser whenever the listing, the
 * selection or the rows change. setBusy() swaps the counts for a progress bar with a text. Both
 * touch the counts label, but one sets its text and the other its visibility, so neither undoes
 * the other.
 */
#include "archive/ArchiveStatusBar.h"

#include "DisplayText.h"
#include "archive/ArchiveBrowser.h"
#include "components/SymbolImage.h"
#include "components/TextStyle.h"
#include "components/Tint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace {

// The fixed plain format keeps QLabel from detecting markup, so a text holding tags is shown
// literally.
QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

ArchiveStatusBar::ArchiveStatusBar(ArchiveBrowser& browser, QWidget* parent)
    : QWidget(parent), browser_(browser) {
    setTextStyle(this, TextStyle::caption);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 5, 12, 5);
    layout->setSpacing(12);

    encrypted_ = new QWidget(this);
    auto* badge = new QHBoxLayout(encrypted_);
    badge->setContentsMargins(0, 0, 0, 0);
    badge->setSpacing(4);
    // Read after the text style is applied, since the lock, the progress bar and the minimum
    // height derive from it: a height of 16 gives 12, 80 by 10 and 26.
    const int lineHeight = fontMetrics().height();
    auto* lock = new QLabel(encrypted_);
    lock->setPixmap(symbolPixmap(QStringLiteral("lock.fill"), lineHeight * 3 / 4,
                                 tintColor(Tint::orange, palette()), devicePixelRatioF()));
    badge->addWidget(lock);
    auto* encryptedText = plainLabel(encrypted_);
    encryptedText->setText(tr("Encrypted"));
    setTextTint(encryptedText, Tint::orange);
    badge->addWidget(encryptedText);
    layout->addWidget(encrypted_);

    counts_ = plainLabel(this);
    layout->addWidget(counts_);
    busy_ = new QProgressBar(this);
    // An empty range from 0 to 0 makes QProgressBar show a moving busy indicator instead of a
    // share done.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedSize(lineHeight * 5, lineHeight * 2 / 3);
    layout->addWidget(busy_);
    busyText_ = plainLabel(this);
    layout->addWidget(busyText_);
    layout->addStretch(1);
    format_ = plainLabel(this);
    setTextTint(format_, Tint::secondary);
    layout->addWidget(format_);
    readOnly_ = plainLabel(this);
    setTextTint(readOnly_, Tint::secondary);
    layout->addWidget(readOnly_);
    setMinimumHeight(lineHeight + 10);

    connect(browser_.session().get(), &ArchiveSession::listingChanged, this, &ArchiveStatusBar::update);
    connect(&browser_, &ArchiveBrowser::selectionChanged, this, &ArchiveStatusBar::update);
    connect(&browser_, &ArchiveBrowser::rowsChanged, this, &ArchiveStatusBar::update);
    // The signals report later changes only, so the first state is set by hand: idle, then the
    // browser's current values.
    setBusy({});
    update();
}

void ArchiveStatusBar::setBusy(const QString& text) {
    busy_->setVisible(!text.isEmpty());
    busyText_->setVisible(!text.isEmpty());
    busyText_->setText(text);
    counts_->setVisible(text.isEmpty());
}

void ArchiveStatusBar::update() {
    const auto& listing = browser_.session()->listing();
    encrypted_->setVisible(listing && listing->hasEncrypted);
    // Also set while a busy text hides the label, so the counts are current when setBusy() shows
    // them again.
    counts_->setText(browser_.statusText());
    // The format's name stands where the window's subtitle would on other desktops.
    format_->setText(listing
                         ? QString::fromStdString(formatDisplayName(listing->formatName, listing->filters))
                         : QString());
    const std::optional<QString> readOnly = browser_.readOnlyReason();
    readOnly_->setText(readOnly.value_or(QString()));
    readOnly_->setVisible(readOnly.has_value());
}
