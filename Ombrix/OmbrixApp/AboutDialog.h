#pragma once

#include <QDialog>

class QLabel;

// The About panel: the application's icon, name and version, and the credits "Created by Ruvelko" and
// "Archive manager for Linux" in small secondary text. Closed with OK or Escape.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    QLabel* versionLabel() const { return version_; } // not owned (child)
    QLabel* creditsLabel() const { return credits_; } // not owned (child)

private:
    QLabel* version_; // not owned (child)
    QLabel* credits_; // not owned (child)
};

// Shows the About panel over `parent`, once: a second call raises the panel already shown.
void showAboutDialog(QWidget* parent);
