#pragma once

#include <QMainWindow>
#include <QSize>

class AppModel;
class QAction;
class RootView;

// The application's one window, titled "Ombrix" (or the open archive's name): the root view as its
// content and the menu bar. File: Open Archive… (Ctrl+O), New Archive… (Ctrl+N), Extract Archive…
// (Ctrl+Shift+E), Close Archive (Ctrl+W, disabled while no archive is open and while an operation of
// the archive shown runs) and Quit (Ctrl+Q, also in the preview window); Help: About Ombrix. Every
// command reads the model when it runs. Main thread only.
class OmbrixApp : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize minimumWindowSize{760, 460};
    static constexpr QSize defaultWindowSize{1080, 680};

    explicit OmbrixApp(AppModel& model, QWidget* parent = nullptr);

    RootView* rootView() const { return root_; }
    QAction* newArchiveAction() const { return newArchive_; }
    QAction* closeArchiveAction() const { return closeArchive_; }

private:
    void addFileMenu();
    void addHelpMenu();
    void showContentTitle();
    void followShownSession();

    AppModel& model_;         // not owned; outlives the window
    RootView* root_;          // owned (central widget)
    QAction* newArchive_;     // owned (menu bar)
    QAction* closeArchive_;   // owned (menu bar)
    QMetaObject::Connection shownSessionBusy_;
};
