/*
 * Runs a password dialog whose look is set in one place: showRequest takes the name and two flags
 * and updates every part from them. The field and the Unlock button both lead to submit, which
 * emits a signal and changes nothing itself. The owner answers by calling showRequest again, with
 * checking set while it tries the password, and ends with dismiss. checking_ is the state that
 * links these calls, as it blocks submit and disables the Unlock button.
 */
#include "bus/PasswordPrompt.h"

#include "components/PasswordField.h"
#include "components/PasswordReveal.h"
#include "components/SymbolView.h"
#include "components/TextStyle.h"
#include "components/Tint.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int headerSymbolSize = 16;
constexpr int busyIndicatorWidth = 48;
constexpr int margin = 20;

} // namespace

PasswordPrompt::PasswordPrompt(QWidget* parent)
    : QDialog(parent), headerIcon_(new SymbolView("lock.fill", Tint::secondary, headerSymbolSize, this)),
      header_(new QLabel(this)), field_(new PasswordField(tr("Password"), nullptr, true, this)),
      cancel_(new QPushButton(tr("Cancel"), this)), unlock_(new QPushButton(tr("Unlock"), this)),
      busy_(new QProgressBar(this)) {
    setWindowModality(Qt::WindowModal);
    resize(initialSize);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addStretch(1);
    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(6);
    headerRow->addWidget(headerIcon_);
    header_->setTextFormat(Qt::PlainText);
    header_->setWordWrap(true);
    setTextStyle(header_, TextStyle::subheadline);
    headerRow->addWidget(header_, 1);
    layout->addLayout(headerRow);
    layout->addWidget(field_);
    layout->addStretch(1);

    // Return reaches Unlock through the field alone, never through a default button as well.
    auto* buttons = new QDialogButtonBox(this);
    for (QPushButton* button : {cancel_, unlock_})
        button->setAutoDefault(false);
    // The roles only place the buttons in the platform's order. The box's own accepted and
    // rejected signals are not connected; the clicks are taken from the buttons below.
    buttons->addButton(cancel_, QDialogButtonBox::RejectRole);
    buttons->addButton(unlock_, QDialogButtonBox::AcceptRole);
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedWidth(busyIndicatorWidth);
    busy_->setAccessibleName(tr("Checking Password"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(buttons, 1);
    buttonRow->addWidget(busy_);
    layout->addLayout(buttonRow);

    connect(cancel_, &QPushButton::clicked, this, &PasswordPrompt::cancelRequested);
    connect(unlock_, &QPushButton::clicked, this, &PasswordPrompt::submit);
    connect(field_, &PasswordField::submitted, this, &PasswordPrompt::submit);
    connect(field_, &PasswordField::textChanged, this, &PasswordPrompt::updateUnlock);
    // Puts the parts into a consistent first state: no busy indicator, and Unlock disabled while
    // the field is empty.
    showRequest({}, false, false);
}

void PasswordPrompt::showRequest(const QString& name, bool wrong, bool checking) {
    // Must be read before checking_ is overwritten. It is true only when a check ends: a call with
    // checking true followed by one with checking false gives the focus back, while two calls in a
    // row with false leave it where it is.
    const bool focusReturns = checking_ && !checking;
    checking_ = checking;
    setWindowTitle(wrong ? tr("Incorrect Password") : tr("Password Required"));
    const Tint tint = wrong ? Tint::red : Tint::secondary;
    headerIcon_->setSymbol(wrong ? "exclamationmark.lock.fill" : "lock.fill", tint);
    header_->setText(wrong ? tr("Incorrect password — try again") : tr("“%1” is encrypted").arg(name));
    setTextTint(header_, tint);
    field_->setEnabled(!checking);
    // The field lost the focus when it was disabled for the check; a new question gives it back.
    if (focusReturns)
        field_->setFocus(Qt::OtherFocusReason);
    busy_->setVisible(checking);
    unlock_->setVisible(!checking);
    // checking_ may have changed without any edit of the text, so textChanged alone would leave
    // the button's state stale.
    updateUnlock();
}

QString PasswordPrompt::password() const {
    return field_->text();
}

void PasswordPrompt::setPassword(const QString& password) {
    field_->setText(password);
}

// Return in the field arrives here without passing the Unlock button, so its disabled state does
// not stop it and the same condition is tested again. A password of spaces counts as one, as
// nothing is trimmed.
void PasswordPrompt::submit() {
    if (!password().isEmpty() && !checking_)
        emit unlockRequested();
}

void PasswordPrompt::dismiss() {
    // Calls done directly, because reject() is overridden here and would only emit
    // cancelRequested.
    QDialog::done(QDialog::Rejected);
    field_->reveal()->setVisible(false);
}

// QDialog routes both Escape and the window's close button through reject(). Leaving out the base
// call keeps the dialog open until the owner calls dismiss.
void PasswordPrompt::reject() {
    emit cancelRequested();
}

void PasswordPrompt::updateUnlock() {
    unlock_->setEnabled(!password().isEmpty() && !checking_);
}
