#pragma once

#include <QWidget>

#include <memory>

class ElidedLabel;
class QLabel;
class QProgressBar;
class QPushButton;
class RunningOperation;

// The progress of a running operation, over the whole window content: a dimming scrim that takes
// every click, and in its middle a card with the operation's title, a progress bar (indeterminate until
// the total is known), the progress label, the percentage, the byte counts and "Cancel". Cancel, or
// Escape, cancels the operation's background task when it has one; the overlay itself stays until its
// owner removes it. Keyboard focus stays on Cancel while the overlay is shown.
class OperationOverlay : public QWidget {
    Q_OBJECT
public:
    OperationOverlay(std::shared_ptr<RunningOperation> operation, QWidget* parent);

    const std::shared_ptr<RunningOperation>& operation() const { return operation_; }

    // The parts, for tests and screenshots.
    ElidedLabel* titleLabel() const { return title_; }
    QProgressBar* progressBar() const { return bar_; }
    ElidedLabel* progressLabel() const { return label_; }
    QLabel* percentLabel() const { return percent_; }
    QLabel* bytesLabel() const { return bytes_; }
    QPushButton* cancelButton() const { return cancel_; }
    QWidget* card() const { return card_; }

    void cancel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* event) override;

private:
    void showProgress();

    std::shared_ptr<RunningOperation> operation_;
    QWidget* card_;       // not owned (child)
    ElidedLabel* title_;  // not owned (child)
    QProgressBar* bar_;   // not owned (child)
    ElidedLabel* label_;  // not owned (child)
    QLabel* percent_;     // not owned (child)
    QLabel* bytes_;       // not owned (child)
    QPushButton* cancel_; // not owned (child)
};
