#pragma once

#include <QDialog>

class PasswordField;
class SymbolView;
class QLabel;
class QProgressBar;
class QPushButton;

// The sheet that asks for an archive's password: a header naming the archive ("“name” is
// encrypted", or "Incorrect password — try again" in red after a wrong one), a password field and
// "Cancel" / "Unlock". While `checking` (an answer was given and no new request came yet) the field is
// disabled and Unlock gives way to a busy indicator. The sheet never closes itself: Cancel, Escape and
// the window's close button emit cancelRequested; Unlock and Return emit unlockRequested, only with a
// password and not while checking. Its owner closes it with dismiss().
class PasswordPrompt : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize initialSize{400, 190};

    explicit PasswordPrompt(QWidget* parent);

    void showRequest(const QString& name, bool wrong, bool checking);
    bool isChecking() const { return checking_; }

    QString password() const;
    void setPassword(const QString& password);

    // Runs Unlock when there is a password and no check is running.
    void submit();
    // Closes the sheet; the reveal state starts hidden again the next time it is shown.
    void dismiss();

    QLabel* headerLabel() const { return header_; }
    PasswordField* passwordField() const { return field_; }
    QPushButton* unlockButton() const { return unlock_; }
    QPushButton* cancelButton() const { return cancel_; }
    QProgressBar* busyIndicator() const { return busy_; }

signals:
    void unlockRequested();
    void cancelRequested();

public slots:
    void reject() override;

private:
    void updateUnlock();

    bool checking_ = false;
    SymbolView* headerIcon_; // not owned (child)
    QLabel* header_;         // not owned (child)
    PasswordField* field_;   // not owned (child)
    QPushButton* cancel_;    // not owned (child)
    QPushButton* unlock_;    // not owned (child)
    QProgressBar* busy_;     // not owned (child)
};
