/*
 * Asks for one line of text and reports the answer by signal, leaving the dialog open. The owner
 * fills it with showRequest, listens for confirmRequested or cancelRequested, and then calls
 * dismiss. The same dialog can serve several requests, since showRequest replaces the title, the
 * action and the text.
 */
#include "bus/TextPrompt.h"

#include "components/PlainText.h"
#include "components/TextStyle.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int promptWidth = 340;
constexpr int spacing = 12;

} // namespace

TextPrompt::TextPrompt(QWidget* parent)
    : QDialog(parent), title_(new QLabel(this)), field_(new QLineEdit(this)),
      cancel_(new QPushButton(tr("Cancel"), this)), action_(new QPushButton(this)) {
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(promptWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(spacing);
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    setTextStyle(title_, TextStyle::headline);
    layout->addWidget(title_);

    field_->setPlaceholderText(tr("Name"));
    field_->setAccessibleName(tr("Name"));
    layout->addWidget(field_);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(cancel_, QDialogButtonBox::RejectRole);
    buttons->addButton(action_, QDialogButtonBox::AcceptRole);
    // Cancel must not become the default button when it gets the focus, so that Return in the
    // field goes to the action.
    cancel_->setAutoDefault(false);
    action_->setDefault(true);
    layout->addWidget(buttons);

    connect(cancel_, &QPushButton::clicked, this, &TextPrompt::cancelRequested);
    // The text is read at the moment of the click and sent as typed, even when it is empty.
    connect(action_, &QPushButton::clicked, this, [this] { emit confirmRequested(field_->text()); });
}

void TextPrompt::showRequest(const QString& title, const QString& initial, const QString& action) {
    title_->setText(title);
    // A button reads "&" as the mark of a shortcut letter, so the action goes through mnemonicSafe
    // first.
    action_->setText(mnemonicSafe(action));
    field_->setText(initial);
    // Selected after the text is set, so the first key typed replaces the suggestion.
    field_->selectAll();
    field_->setFocus(Qt::OtherFocusReason);
}

void TextPrompt::dismiss() {
    QDialog::done(QDialog::Rejected);
}

// Escape and the close button arrive here; without the base call the dialog stays open.
void TextPrompt::reject() {
    emit cancelRequested();
}
