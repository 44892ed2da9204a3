#pragma once

#include <QKeySequence>
#include <QObject>

// Makes every request to quit the application (Quit in the menu, its shortcut, a termination signal,
// QCoreApplication::quit) end the event loop, whatever window is open. Qt first asks each window to
// close and gives the quit up when one refuses: the preview window and the sheets leave their closing
// to their presenters, which answer later. The quit was then lost while the windows went, and the
// process ran on, invisible, holding the single-instance lock and its temporary copies. Here the
// windows are still asked to close, those that refused are hidden, and the event loop ends all the
// same. The quit shortcut also works while a modal window (a sheet, a prompt, an alert, a file panel)
// blocks the menus of the window beneath it. One per application, made on the main thread while the
// QApplication exists.
class QuitRequests : public QObject {
public:
    explicit QuitRequests(QObject* parent = nullptr);
    ~QuitRequests() override;

    // Quit's shortcut, the same in the menu and over modal windows.
    static QKeySequence shortcut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
