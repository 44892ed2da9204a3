#pragma once

#include <QWidget>

#include <chrono>

class PasswordReveal;
class QLineEdit;
class QToolButton;

// A password entry: a line edit, masked or in the clear as its PasswordReveal says, and an eye button
// that flips the reveal and puts the focus back into the field, so typing goes on. It never checks the
// text. Return in the field emits submitted(). With autoFocus, the field takes the keyboard focus
// autoFocusDelay after each time it is shown.
class PasswordField : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds autoFocusDelay{400};

    // `title` is the placeholder text. `reveal` (not owned) may be shared with other fields; a field
    // given none has one of its own.
    PasswordField(const QString& title, PasswordReveal* reveal = nullptr, bool autoFocus = false,
                  QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

    PasswordReveal* reveal() const { return reveal_; }
    QLineEdit* lineEdit() const { return field_; }  // not owned (child)
    QToolButton* eyeButton() const { return eye_; } // not owned (child)

signals:
    void textChanged(const QString& text);
    void submitted();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showReveal(bool visible);

    PasswordReveal* reveal_; // not owned, unless it is this field's own child
    QLineEdit* field_;       // not owned (child)
    QToolButton* eye_;       // not owned (child)
    bool autoFocus_;
};
