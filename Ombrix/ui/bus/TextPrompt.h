#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The small window-modal question for one line of text: the title, a field labelled "Name",
// "Cancel" and the confirming button titled with the request's action. The prompt never closes
// itself: the confirming button and Return emit confirmRequested with the field's text; Cancel, Escape
// and the window's close button emit cancelRequested. Its owner closes it with dismiss().
class TextPrompt : public QDialog {
    Q_OBJECT
public:
    explicit TextPrompt(QWidget* parent);

    // Shows a request: its title, its action and the text the field starts with (selected).
    void showRequest(const QString& title, const QString& initial, const QString& action);
    void dismiss();

    QLabel* titleLabel() const { return title_; }
    QLineEdit* field() const { return field_; }
    QPushButton* actionButton() const { return action_; }
    QPushButton* cancelButton() const { return cancel_; }

signals:
    void confirmRequested(const QString& text);
    void cancelRequested();

public slots:
    void reject() override;

private:
    QLabel* title_;       // not owned (child)
    QLineEdit* field_;    // not owned (child)
    QPushButton* cancel_; // not owned (child)
    QPushButton* action_; // not owned (child)
};
