/*
 * Assembles the main window and keeps its title and its Close Archive command in step with what is
 * shown. Menu commands pass straight on to the model or a helper. Two signals drive Close Archive:
 * the model's tells that the sessions changed, and the shown session's tells that its busy state
 * did.
 */
#include "OmbrixApp.h"

#include "AboutDialog.h"
#include "AppModel.h"
#include "QuitRequests.h"
#include "RootView.h"
#include "home/NewArchiveCommand.h"

#include <QApplication>
#include <QMenuBar>

OmbrixApp::OmbrixApp(AppModel& model, QWidget* parent)
    : QMainWindow(parent), model_(model), root_(new RootView(model, this)) {
    setObjectName(QStringLiteral("main"));
    setCentralWidget(root_);
    setMinimumSize(minimumWindowSize);
    resize(defaultWindowSize);
    addFileMenu();
    addHelpMenu();
    // A change signalled before this connection would be missed, so the title is also set once
    // directly.
    connect(root_, &RootView::contentChanged, this, &OmbrixApp::showContentTitle);
    showContentTitle();
}

void OmbrixApp::addFileMenu() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("Open Archive…"), QKeySequence(Qt::CTRL | Qt::Key_O), this,
                    [this] { model_.showOpenPanel(); });
    newArchive_ = file->addAction(tr("New Archive…"), QKeySequence(Qt::CTRL | Qt::Key_N), this,
                                  [this] { chooseFilesToCompress(model_); });
    file->addAction(tr("Extract Archive…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), this,
                    [this] { model_.showExtractPanel(); });
    file->addSeparator();
    closeArchive_ = file->addAction(tr("Close Archive"), QKeySequence(Qt::CTRL | Qt::Key_W), this,
                                    [this] { model_.closeSession(); });
    // followShownSession uses closeArchive_, so the action has to exist before this connection and
    // the first call below.
    connect(&model_, &AppModel::macSessionsChanged, closeArchive_, [this] { followShownSession(); });
    followShownSession();
    file->addSeparator();
    QAction* quit =
        file->addAction(tr("Quit"), QuitRequests::shortcut(), qApp, &QCoreApplication::quit);
    quit->setMenuRole(QAction::QuitRole);
    // Also from the preview window, a window of its own without a menu.
    quit->setShortcutContext(Qt::ApplicationShortcut);
}

// Close Archive needs an archive, and one whose operation is not running: closing it would cancel the
// operation without a word while its progress card is shown (the card's Cancel stops it).
void OmbrixApp::followShownSession() {
    // Without this, the session shown earlier would go on driving the action, and repeated calls
    // would stack up connections. On the first call the connection is still empty and nothing
    // happens.
    disconnect(shownSessionBusy_);
    const ArchiveSession* shown = model_.shownSession().get();
    // The lambda holds a bare pointer and does not keep the session alive. Apart from the direct
    // call below, only a signal of that same session runs it, so it cannot run after the session
    // is destroyed.
    const auto update = [this, shown] { closeArchive_->setEnabled(shown && !shown->isBusy()); };
    if (shown)
        shownSessionBusy_ = connect(shown, &ArchiveSession::busyChanged, closeArchive_, update);
    update();
}

void OmbrixApp::addHelpMenu() {
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    QAction* about = help->addAction(tr("About %1").arg(QStringLiteral("Ombrix")), this,
                                     [this] { showAboutDialog(this); });
    about->setMenuRole(QAction::AboutRole);
}

// The window takes its content's own title; with no content, or content without a title, it falls
// back to the application's name.
void OmbrixApp::showContentTitle() {
    const QWidget* content = root_->content();
    const QString title = content ? content->windowTitle() : QString();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Ombrix") : title);
}
