#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Holds back a change of the window's content while a modal window (a file panel, a sheet, an alert or
// a prompt) is shown. Such a window runs an event loop of its own inside the code that opened it, and
// widgets replaced from inside that loop are deleted under that code: the view whose Add panel is
// still open, or the sheet that a "Choose…" panel belongs to. Main thread only.
class ModalWait : public QObject {
    Q_OBJECT
public:
    // `resume` runs at the next turn of the event loop after a modal window has closed, once
    // for each wait(); it looks again at what it held back and may wait once more.
    ModalWait(std::function<void()> resume, QObject* parent);

    // Whether a modal window other than `except` is shown; if so, waits for it to close (once, however
    // often it is asked meanwhile), and the caller holds its change back until `resume` runs.
    bool holdWhileModal(const QWidget* except = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Starts waiting for a modal window to close; nothing more while already waiting.
    void wait();

    std::function<void()> resume_;
    bool waiting_ = false;
};
