#pragma once

#include <QObject>

class QWidget;

// Keeps the rest of a double click out of a window whose content its first click replaced (a recent
// archive opens on the first click, and its archive window takes the home window's place): the second
// press, the double-click event and the release would otherwise land in the new content, selecting or
// even opening a row there. It ends with that release, or at the first press that continues no double
// click. Main thread only.
class SecondClickGuard : public QObject {
    Q_OBJECT
public:
    // Starts guarding `window` (a top-level widget, the guard's parent) right after a click.
    static void afterClick(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SecondClickGuard(QWidget* window);
    void finish();

    QWidget* window_; // not owned (parent)
    bool swallowing_ = false;
};
