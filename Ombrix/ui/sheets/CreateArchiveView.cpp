/*
 * Collects the settings for writing an archive and returns them once, as a `CreateRequest` or as
 * nothing when cancelled. One form serves two modes: creating from source paths, and converting an
 * existing archive, which has no split or junk options. The constructor builds the widgets, sets
 * the defaults and then lets `formatChanged` bring name, extension and visible rows in line. After
 * that the widgets themselves hold the state, and `updateVisibility` derives what is shown from
 * them. On confirmation `problem` checks the input, `request` reads it, and `finish` passes it on,
 * leaving it to the owner to close the dialog.
 */
#include "sheets/CreateArchiveView.h"

#include "AppFolders.h"
#include "ArchiveNaming.h"
#include "PathText.h"
#include "TempRoot.h"
#include "components/FormSection.h"
#include "components/PasswordField.h"
#include "components/PasswordReveal.h"
#include "components/SheetParts.h"
#include "components/SymbolLine.h"
#include "sheets/FolderChoice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace fs = std::filesystem;

namespace {

constexpr OutFormat initialFormat = OutFormat::zip;
constexpr CompressionLevel initialLevel = CompressionLevel::normal;
// Has to equal the byte count of one of `splitPresets`, since `selectData` leaves the picker alone
// when it finds no match.
constexpr int64_t initialSplitSize = 25000000;

QString levelLabel(CompressionLevel level) {
    switch (level) {
    case CompressionLevel::store:
        return QObject::tr("Store");
    case CompressionLevel::fastest:
        return QObject::tr("Fastest");
    case CompressionLevel::fast:
        return QObject::tr("Fast");
    case CompressionLevel::normal:
        return QObject::tr("Normal");
    case CompressionLevel::good:
        return QObject::tr("Good");
    case CompressionLevel::best:
        return QObject::tr("Best");
    }
    return {};
}

// The last path component, also of a folder path given with a trailing separator.
fs::path lastComponent(const fs::path& path) {
    // For "/a/b/" `filename` is empty, so the separator is first dropped through `parent_path` and
    // the result is "b".
    return path.has_filename() ? path.filename() : path.parent_path().filename();
}

// A trailing separator costs one `parent_path` call of its own: "/a/b" and "/a/b/" both give "/a".
fs::path enclosingFolder(const fs::path& path) {
    return path.has_filename() ? path.parent_path() : path.parent_path().parent_path();
}

QCheckBox* toggle(const QString& title, bool on, QWidget* parent) {
    auto* box = new QCheckBox(title, parent);
    box->setChecked(on);
    return box;
}

// A value that is not in the list leaves the selection unchanged; setting the index -1 that
// `findData` returns would clear it.
void selectData(QComboBox* picker, const QVariant& value) {
    const int index = picker->findData(value);
    if (index >= 0)
        picker->setCurrentIndex(index);
}

} // namespace

// `singleFileSource_` is computed from the member `mode_`, as the parameter has been moved from;
// `mode_` must therefore be declared before it. The file system is asked once here, and the answer
// is kept for the dialog's lifetime.
CreateArchiveView::CreateArchiveView(Mode mode, Completion onDone, QWidget* parent)
    : QDialog(parent), mode_(std::move(mode)), onDone_(std::move(onDone)),
      singleFileSource_(isSingleFileSource(mode_)) {
    const bool creating = std::holds_alternative<Create>(mode_);
    setWindowTitle(creating ? tr("New Archive") : tr("Convert Archive"));
    setWindowModality(Qt::WindowModal);
    resize(initialSize);

    auto* buttons = new QDialogButtonBox(this);
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    confirmButton_ =
        buttons->addButton(creating ? tr("Create") : tr("Convert"), QDialogButtonBox::AcceptRole);
    setBoldDefault(confirmButton_);
    // Otherwise Cancel would take over as the default button whenever it has the focus, and Return
    // would cancel.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &CreateArchiveView::reject);
    connect(confirmButton_, &QPushButton::clicked, this, &CreateArchiveView::submit);

    scroll_ = layOutScrollingSheet(this, makeForm(), buttons);
    // Outside the scrolling form, so that it is in sight whenever the buttons are.
    encryptionWarning_ =
        new SymbolLine(QStringLiteral("exclamationmark.triangle.fill"),
                       tr("The converted archive won’t be encrypted."), TextStyle::body, Tint::orange, this);
    encryptionWarning_->setContentsMargins(sheetMargin, 0, sheetMargin, sheetMargin / 2);
    encryptionWarning_->hide();
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, encryptionWarning_);

    // Needs the warning to exist: ticking the password box for an encrypted archive already runs
    // `updateVisibility`. The format picker is connected afterwards, so the defaults are set
    // without `formatChanged` running halfway, and one explicit call then brings everything in
    // line.
    applyDefaults();
    connect(format_, &QComboBox::currentIndexChanged, this, &CreateArchiveView::formatChanged);
    formatChanged();
    name_->setFocus(Qt::OtherFocusReason);
}

QWidget* CreateArchiveView::makeForm() {
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(sheetMargin, sheetMargin, sheetMargin, sheetMargin);
    column->setSpacing(sheetSectionSpacing);
    column->addWidget(makeNameSection(form));
    column->addWidget(makeFormatSection(form));
    column->addWidget(makeSecuritySection(form));
    if (std::holds_alternative<Create>(mode_))
        column->addWidget(makeSplitSection(form));
    column->addWidget(makeOptionsSection(form));
    errorRow_ = new SymbolLine(QStringLiteral("exclamationmark.triangle.fill"), QString(), TextStyle::body,
                               Tint::red, form);
    errorRow_->hide();
    column->addWidget(errorRow_);
    column->addStretch(1);
    return form;
}

FormSection* CreateArchiveView::makeNameSection(QWidget* form) {
    nameSection_ = new FormSection(summary(mode_), form);
    auto* nameRow = new QWidget(nameSection_);
    name_ = new FileNameField(nameRow);
    name_->setPlaceholderText(tr("Archive name"));
    name_->setAccessibleName(tr("Archive name"));
    extension_ = new QLabel(nameRow);
    extension_->setTextFormat(Qt::PlainText);
    setTextTint(extension_, Tint::secondary);
    auto* row = new QHBoxLayout(nameRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(name_, 1);
    row->addWidget(extension_);
    nameSection_->addRow(nameRow);
    folder_ = new FolderChoice(tr("Save archive to"), nameSection_);
    nameSection_->addRow(tr("Save to"), folder_);
    connect(name_, &QLineEdit::textChanged, this, &CreateArchiveView::updateSplitFooter);
    return nameSection_;
}

FormSection* CreateArchiveView::makeFormatSection(QWidget* form) {
    formatSection_ = new FormSection(QString(), form);
    format_ = new QComboBox(formatSection_);
    // The picker offers just the formats that suit the source and stores each enum value as an
    // integer, which `format` casts back.
    for (OutFormat format : allOutFormats)
        if (isAllowed(format, singleFileSource_))
            format_->addItem(QString::fromLatin1(label(format)), static_cast<int>(format));
    formatSection_->addRow(tr("Format"), format_);
    level_ = new QComboBox(formatSection_);
    for (CompressionLevel level : allCompressionLevels)
        level_->addItem(levelLabel(level), static_cast<int>(level));
    selectData(level_, static_cast<int>(initialLevel));
    formatSection_->addRow(tr("Compression"), level_);
    return formatSection_;
}

FormSection* CreateArchiveView::makeSecuritySection(QWidget* form) {
    securitySection_ = new FormSection(tr("Security"), form);
    usePassword_ = toggle(tr("Encrypt with Password"), false, securitySection_);
    securitySection_->addRow(usePassword_);
    encryption_ = new QComboBox(securitySection_);
    encryption_->addItem(tr("AES-256"), static_cast<int>(ZipEncryption::aes256));
    encryption_->addItem(tr("ZipCrypto (legacy)"), static_cast<int>(ZipEncryption::zipCrypto));
    securitySection_->addRow(tr("Encryption"), encryption_);
    reveal_ = new PasswordReveal(this);
    password_ = new PasswordField(tr("Password"), reveal_, false, securitySection_);
    confirm_ = new PasswordField(tr("Verify"), reveal_, false, securitySection_);
    securitySection_->addRow(password_);
    securitySection_->addRow(confirm_);
    connect(usePassword_, &QCheckBox::toggled, this, &CreateArchiveView::updateVisibility);
    // Connected after the items are in: adding the first one changes the index from -1 to 0 and
    // would run `updateVisibility` before the password fields exist.
    connect(encryption_, &QComboBox::currentIndexChanged, this, &CreateArchiveView::updateVisibility);
    return securitySection_;
}

FormSection* CreateArchiveView::makeSplitSection(QWidget* form) {
    splitSection_ = new FormSection(QString(), form);
    split_ = toggle(tr("Split Into Parts"), false, splitSection_);
    splitSection_->addRow(split_);
    splitSize_ = new QComboBox(splitSection_);
    for (const SplitPreset& preset : splitPresets)
        splitSize_->addItem(tr(preset.label), QVariant::fromValue<qlonglong>(preset.bytes));
    selectData(splitSize_, QVariant::fromValue<qlonglong>(initialSplitSize));
    splitSection_->addRow(tr("Part Size"), splitSize_);
    connect(split_, &QCheckBox::toggled, this, &CreateArchiveView::updateVisibility);
    return splitSection_;
}

FormSection* CreateArchiveView::makeOptionsSection(QWidget* form) {
    auto* options = new FormSection(QString(), form);
    // Converting offers no such choice, so `request` tests the pointer and falls back to true.
    if (std::holds_alternative<Create>(mode_)) {
        excludeJunk_ = toggle(tr("Skip .DS_Store and __MACOSX"), true, options);
        options->addRow(excludeJunk_);
    }
    openAfter_ = toggle(tr("Open When Done"), false, options);
    options->addRow(openAfter_);
    return options;
}

QString CreateArchiveView::summary(const Mode& mode) {
    if (const auto* convert = std::get_if<Convert>(&mode))
        return Platform::pathText(lastComponent(convert->from));
    const auto& sources = std::get<Create>(mode).sources;
    if (sources.size() == 1)
        return Platform::pathText(lastComponent(sources.front()));
    return QString::number(sources.size()) + tr(" items");
}

bool CreateArchiveView::isSingleFileSource(const Mode& mode) {
    const auto* create = std::get_if<Create>(&mode);
    if (!create || create->sources.size() != 1)
        return false;
    std::error_code error;
    // `status` follows symbolic links, so a link to a file counts as a file and a link to a folder
    // does not. A path that cannot be examined counts as not single, which withholds the formats
    // that compress one file alone.
    const fs::file_status status = fs::status(create->sources.front(), error);
    return !error && fs::exists(status) && !fs::is_directory(status);
}

bool CreateArchiveView::isAllowed(OutFormat format, bool singleFileSource) {
    return singleFileSource || !holdsSingleFile(format);
}

QString CreateArchiveView::formatDescription(OutFormat format) {
    switch (format) {
    case OutFormat::zip:
        return tr("Works everywhere. Supports AES-256 passwords.");
    case OutFormat::sevenZip:
        return tr("Smallest size (LZMA2). Needs 7-Zip/Keka on Windows.");
    case OutFormat::tar:
        return tr("Uncompressed bundle, keeps Unix permissions.");
    case OutFormat::tarGz:
        return tr("Common on Linux/macOS. Fast.");
    case OutFormat::tarBz2:
        return tr("Smaller than gzip, slower.");
    case OutFormat::tarXz:
        return tr("Very small, slower.");
    case OutFormat::gz:
    case OutFormat::bz2:
    case OutFormat::xz:
        return tr("Compresses a single file.");
    }
    return {};
}

// For the name "photos" and the extension "zip" the text starts "Creates photos.zip.001, .002"; an
// empty name is shown as "archive".
QString CreateArchiveView::splitFooter(const QString& name, OutFormat format) {
    return tr("Creates ") + (name.isEmpty() ? QStringLiteral("archive") : name) + "." +
           QString::fromLatin1(fileExtension(format)) + tr(".001, .002 … Open the .001 part to extract.");
}

void CreateArchiveView::applyDefaults() {
    folder_->setFolder(documentsFolder());
    selectData(format_, static_cast<int>(initialFormat));
    OutFormat format = initialFormat;
    if (const auto* convert = std::get_if<Convert>(&mode_)) {
        // 7Z is written without encryption: an encrypted archive is proposed a copy as safe as itself.
        format = convert->encrypted ? OutFormat::zip : OutFormat::sevenZip;
        usePassword_->setChecked(convert->encrypted);
        selectData(encryption_, static_cast<int>(ZipEncryption::aes256));
        // An archive opened from inside another one lies in the temporary root, which is no place to
        // save anything.
        folder_->setFolder(isInsideTempRoot(convert->from) ? defaultDestinationFolder()
                                                           : enclosingFolder(convert->from));
    } else {
        const auto& sources = std::get<Create>(mode_).sources;
        // No producer hands an empty list; should one come, the sheet keeps its initial values
        // rather than read a first source that is not there.
        if (sources.empty())
            return;
        folder_->setFolder(enclosingFolder(sources.front()));
    }
    // `selectData` ignores a format that is not in the picker, so the proposal has to be one that
    // is offered, or name and selection would disagree.
    if (!isAllowed(format, singleFileSource_))
        format = OutFormat::zip;
    selectData(format_, static_cast<int>(format));
    name_->propose(proposedName(format));
}

// The name proposed for an archive of `format`, as bytes. One file keeps its extension for the
// formats that compress it alone (notes.txt.gz gives notes.txt back when it is extracted) and drops it
// for those that hold it in an archive (notes.zip).
std::string CreateArchiveView::proposedName(OutFormat format) const {
    if (const auto* convert = std::get_if<Convert>(&mode_))
        return archiveBaseName(convert->from);
    const auto& sources = std::get<Create>(mode_).sources;
    const fs::path& first = sources.front();
    // Example with the single file "report.tar.gz": zip proposes its stem, "report.tar", and gz
    // the full "report.tar.gz". A folder "photos.old" keeps its full name, because what follows
    // the dot is no extension there.
    if (sources.size() == 1) {
        if (singleFileSource_ && !holdsSingleFile(format))
            return first.stem().native();
        return lastComponent(first).native();
    }
    // Several sources take the name of the folder holding the first: "/a/b/x" and "/a/b/y" give
    // "b". For a source directly under "/" the folder has no name, which gives "Archive".
    const std::string folderName = lastComponent(enclosingFolder(first)).native();
    return folderName.empty() || folderName == "/" ? "Archive" : folderName;
}

OutFormat CreateArchiveView::format() const {
    return static_cast<OutFormat>(format_->currentData().toInt());
}

const fs::path& CreateArchiveView::folder() const {
    return folder_->folder();
}

// Uses `isHidden`, the row's own flag, rather than visibility, which is also false while the
// dialog itself is not shown.
std::optional<QString> CreateArchiveView::error() const {
    if (errorRow_->isHidden())
        return std::nullopt;
    return errorRow_->textLabel()->text();
}

// Unticking the password box runs `updateVisibility` through its signal, before name and footer
// are updated; the call at the end covers a change that leaves the box alone.
void CreateArchiveView::formatChanged() {
    // A password belongs to ZIP alone; the texts typed and the encryption chosen stay for a return.
    if (format() != OutFormat::zip)
        usePassword_->setChecked(false);
    // A name the user has not changed follows the format.
    if (name_->showsProposal())
        name_->propose(proposedName(format()));
    extension_->setText("." + QString::fromLatin1(fileExtension(format())));
    formatSection_->setFooter(formatDescription(format()));
    updateVisibility();
}

// Derives rows, footers and the warning afresh from the widgets, so it does not matter which
// control changed or how often this runs.
void CreateArchiveView::updateVisibility() {
    formatSection_->setRowVisible(level_, supportsLevel(format()));
    securitySection_->setVisible(supportsEncryption(format()));
    const bool password = usePassword_->isChecked();
    for (QWidget* row : {static_cast<QWidget*>(encryption_), static_cast<QWidget*>(password_),
                         static_cast<QWidget*>(confirm_)})
        securitySection_->setRowVisible(row, password);
    // The box has to be ticked too, since the encryption picker keeps its selection while hidden.
    const bool weak = password && static_cast<ZipEncryption>(encryption_->currentData().toInt()) ==
                                      ZipEncryption::zipCrypto;
    securitySection_->setFooter(
        weak ? tr("ZipCrypto is weak. Use it only for very old unzip tools.") : QString(), Tint::red);
    if (splitSection_)
        splitSection_->setRowVisible(splitSize_, split_->isChecked());
    updateSplitFooter();
    // Warns when an encrypted archive would lose its protection: choosing 7z unticks the password
    // box, so the warning appears, and going back to zip keeps it until the box is ticked again.
    const auto* convert = std::get_if<Convert>(&mode_);
    encryptionWarning_->setVisible(convert && convert->encrypted && !encryptsCopy());
}

// One test shared by the warning, `problem` and `request`, so that a password is demanded exactly
// when it will be used.
bool CreateArchiveView::encryptsCopy() const {
    return usePassword_->isChecked() && supportsEncryption(format());
}

void CreateArchiveView::updateSplitFooter() {
    // Converting has no split section, yet name edits and `updateVisibility` still come here.
    if (splitSection_)
        splitSection_->setFooter(split_->isChecked() ? splitFooter(name_->text(), format()) : QString());
}

// Returns the first problem found, the name before the passwords. A slash is refused because the
// name is joined to the folder as a path: "a/b" would point into a subfolder, and a leading slash
// would replace the folder altogether. Passwords are compared as typed, blanks included.
std::optional<QString> CreateArchiveView::problem() const {
    const QString name = trimmedBlanks(name_->text());
    if (name.isEmpty() || name.contains('/'))
        return tr("Enter a valid name.");
    if (encryptsCopy()) {
        if (password_->text().isEmpty())
            return tr("Enter a password.");
        if (password_->text() != confirm_->text())
            return tr("Passwords don’t match.");
    }
    return std::nullopt;
}

CreateRequest CreateArchiveView::request() const {
    const std::string fileName = name_->trimmedName() + "." + std::string(fileExtension(format()));
    CreateRequest request;
    request.outURL = uniqueURL(folder() / fileName);
    request.spec.format = format();
    // A format without levels gets 0, whatever the hidden picker still holds.
    request.spec.level = supportsLevel(format()) ? level_->currentData().toInt() : 0;
    if (encryptsCopy())
        request.spec.password = password_->text().toStdString();
    // Filled in whether or not a password is set; the password alone follows `encryptsCopy`.
    request.spec.encryption = static_cast<ZipEncryption>(encryption_->currentData().toInt());
    request.excludeJunk = excludeJunk_ ? excludeJunk_->isChecked() : true;
    request.openAfter = openAfter_->isChecked();
    // `split_` is made just for a new archive; if it is missing or unticked, `splitSize` keeps its
    // default.
    if (split_ && split_->isChecked())
        request.splitSize = splitSize_->currentData().toLongLong();
    return request;
}

void CreateArchiveView::submit() {
    if (const auto message = problem()) {
        errorRow_->textLabel()->setText(*message);
        errorRow_->show();
        // The message stands below the options, out of sight when the form scrolls: it is brought
        // into view
        // once the form has grown to hold it.
        QTimer::singleShot(0, scroll_, [this] { scroll_->ensureWidgetVisible(errorRow_); });
        return;
    }
    // The error row keeps its last message: the presenter closes the sheet now.
    finish(request());
}

// Does not call QDialog::reject: an empty result goes to the owner, which closes the dialog.
void CreateArchiveView::reject() {
    finish(std::nullopt);
}

void CreateArchiveView::finish(std::optional<CreateRequest> request) {
    if (finished_)
        return;
    // Set before the callback, so that a second click or Escape, during the callback or while the
    // dialog awaits deletion, cannot deliver another result.
    finished_ = true;
    if (onDone_)
        onDone_(std::move(request));
}
