/*
 * Joins a line edit and an eye button around a visibility flag kept in a PasswordReveal. A click
 * on the eye only flips the flag; the visibleChanged signal then runs showReveal() in each field
 * connected to that object, which is how fields sharing one change together. Edits and Return in
 * the line edit are passed on as this widget's own signals.
 */
#include "components/PasswordField.h"

#include "components/PasswordReveal.h"
#include "components/SymbolImage.h"
#include "components/Tint.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int spacing = 8;
constexpr int eyeSide = 28;
constexpr int eyeSymbolSize = 16;

} // namespace

// A reveal created here is a child and goes with the field. One passed in must outlive the field's
// use, as the eye button reaches it through the bare pointer.
PasswordField::PasswordField(const QString& title, PasswordReveal* reveal, bool autoFocus, QWidget* parent)
    : QWidget(parent), reveal_(reveal ? reveal : new PasswordReveal(this)), field_(new QLineEdit(this)),
      eye_(new QToolButton(this)), autoFocus_(autoFocus) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);

    field_->setPlaceholderText(title);
    connect(field_, &QLineEdit::textChanged, this, &PasswordField::textChanged);
    connect(field_, &QLineEdit::returnPressed, this, &PasswordField::submitted);
    layout->addWidget(field_, 1);

    eye_->setAutoRaise(true);
    eye_->setFixedSize(eyeSide, eyeSide);
    eye_->setIconSize(QSize(eyeSymbolSize, eyeSymbolSize));
    // The button takes no focus by click or Tab, so Tab moves from the password to the next field.
    eye_->setFocusPolicy(Qt::NoFocus);
    connect(eye_, &QToolButton::clicked, this, [this] {
        reveal_->setVisible(!reveal_->isVisible());
        field_->setFocus(Qt::OtherFocusReason);
    });
    layout->addWidget(eye_);

    connect(reveal_, &PasswordReveal::visibleChanged, this, &PasswordField::showReveal);
    // The signal reports changes only, so the present state is applied by hand; a shared reveal
    // may already be visible.
    showReveal(reveal_->isVisible());
    setFocusProxy(field_);
}

QString PasswordField::text() const {
    return field_->text();
}

void PasswordField::setText(const QString& text) {
    // Setting the same text again would still move the cursor to the end and clear the undo
    // history, which hurts when text is echoed back while the user types.
    if (text != field_->text())
        field_->setText(text);
}

void PasswordField::showReveal(bool visible) {
    // The echo mode goes first because QLineEdit adjusts its input method hints along with it; the
    // hints added next then hold in both modes.
    field_->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
    // A password also in the clear: no suggestions, no corrections, nothing kept by input methods.
    field_->setInputMethodHints(field_->inputMethodHints() | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                Qt::ImhNoAutoUppercase);
    eye_->setIcon(symbolIcon(visible ? "eye.slash.fill" : "eye.fill", tintColor(Tint::secondary, palette())));
    eye_->setAccessibleName(visible ? tr("Hide Password") : tr("Show Password"));
    eye_->setToolTip(visible ? tr("Hide password") : tr("Show password"));
}

void PasswordField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // With `this` as the timer's context, the call is dropped if the field is destroyed during the
    // delay.
    if (autoFocus_)
        QTimer::singleShot(autoFocusDelay, this, [this] { field_->setFocus(Qt::OtherFocusReason); });
}
