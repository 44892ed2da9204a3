/*
 * Makes the actions of an archive window from one table of rows and keeps their state in step with
 * the session and the browser. The constructor creates the actions, places some of them in two
 * menus and connects the signals that lead to update(), which sets the states. Handlers pass the
 * work on to ArchiveActions, the browser or the model. The actions work on the browser's shown
 * selection when they are triggered, while the context menu and the primary action work on the
 * nodes handed to them.
 */
#include "archive/ArchiveCommands.h"

#include "AppModel.h"
#include "ArchiveActions.h"
#include "FilePanels.h"
#include "RevealInFileManager.h"
#include "archive/ArchiveBrowser.h"
#include "archive/StartTask.h"
#include "components/PlainText.h"
#include "components/ShortcutText.h"
#include "components/SymbolImage.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>

#include <functional>

namespace fs = std::filesystem;

namespace {

QString nodeName(const NodeRef& node) {
    // The length is passed along, so the name needs no terminating null.
    return QString::fromUtf8(node->name().data(), qsizetype(node->name().size()));
}

// Session and nodes are taken by value: they live in the coroutine's frame and stay valid across
// the wait, whatever happens to the caller's copies. Without extracted files no picker is shown.
QCoro::Task<void> shareExtracted(std::shared_ptr<ArchiveSession> session, NodeRefs nodes) {
    const auto urls = co_await session->extractForPreview(std::move(nodes));
    if (urls)
        showSharePicker(session->bus(), *urls);
}

} // namespace

// One toolbar or menu action: the member that keeps it, what it shows, its keys and what it does.
struct ArchiveCommands::ActionRow {
    // A pointer to member lets the constructor's loop store each new action in its own field.
    QAction* ArchiveCommands::*member;
    QString text{};             // empty on a button that shows only its symbol
    QString symbol{};           // empty: no icon
    QString toolTip{};          // empty: the text
    QKeySequence toolTipKeys{}; // the keys the tooltip names ("Extract (Ctrl+E)"); empty: none
    QKeySequence shortcut{};    // empty: none
    Qt::ShortcutContext shortcutContext = Qt::WindowShortcut;
    std::function<void()> handler;
};

ArchiveCommands::ArchiveCommands(ArchiveBrowser& browser, ArchiveActions& actions, QObject* parent)
    : QObject(parent), browser_(browser), actions_(actions) {
    // This must come before the menus and update(), which use the action pointers without a null
    // check. An action added to either needs a row in the table.
    for (const ActionRow& row : actionRows())
        this->*row.member = action(row);

    // A QMenu takes only a widget as its parent, and this object is none. The menus are therefore
    // tied to it by the `destroyed` connections below, which delete them after it.
    extractMenu_ = new QMenu();
    extractMenu_->addAction(extractTo_);
    extractMenu_->addAction(extractHere_);

    moreMenu_ = new QMenu();
    moreMenu_->addAction(newFolder_);
    moreMenu_->addAction(rename_);
    moreMenu_->addSeparator();
    moreMenu_->addAction(convert_);
    moreMenu_->addAction(shareArchive_);
    moreMenu_->addAction(showInFileManager_);
    moreMenu_->addSeparator();
    moreMenu_->addAction(info_);
    connect(this, &QObject::destroyed, extractMenu_, &QObject::deleteLater);
    connect(this, &QObject::destroyed, moreMenu_, &QObject::deleteLater);

    const auto session = actions_.session().get();
    // These signals cover what update() reads. A new condition there needs its signal here as
    // well, or the actions keep an outdated state until something else changes.
    connect(session, &ArchiveSession::listingChanged, this, &ArchiveCommands::update);
    connect(session, &ArchiveSession::loadErrorChanged, this, &ArchiveCommands::update);
    connect(session, &ArchiveSession::busyChanged, this, &ArchiveCommands::update);
    connect(session, &ArchiveSession::editingChanged, this, &ArchiveCommands::update);
    connect(&browser_, &ArchiveBrowser::selectionChanged, this, &ArchiveCommands::update);
    connect(&browser_, &ArchiveBrowser::folderChanged, this, &ArchiveCommands::update);
    // Needed besides selectionChanged: new rows can alter the shown selection and end the wait for
    // a reload without that signal being sent.
    connect(&browser_, &ArchiveBrowser::rowsChanged, this, &ArchiveCommands::update);
    // Sets the first state, as no signal may have come yet.
    update();
}

// The actions in the order they are made.
std::vector<ArchiveCommands::ActionRow> ArchiveCommands::actionRows() {
    // Each of these sequences serves as both shortcut and tooltip text, so the two cannot drift
    // apart.
    const QKeySequence extractKeys(Qt::CTRL | Qt::Key_E);
    // Space and Delete are also editing keys. Their rows use Qt::WidgetShortcut, so they act only
    // while a widget that holds the action has the focus, and a text field keeps them for typing.
    const QKeySequence quickLookKeys(Qt::Key_Space);
    const QKeySequence deleteKeys(QKeySequence::Delete);
    const QKeySequence upKeys(Qt::ALT | Qt::Key_Up);
    // `toolTipKeys` only names keys in the tooltip; `shortcut` is what binds them. Close Archive
    // has the first without the second, Test the second without the first. The handlers look up
    // the selection when they run, not when the table is made.
    return {
        {.member = &ArchiveCommands::close_,
         .symbol = QStringLiteral("chevron.backward"),
         .toolTip = tr("Close Archive"),
         .toolTipKeys = QKeySequence::Close,
         .handler =
             [this] {
                 // The actions may have no model, in which case closing does nothing.
                 if (AppModel* model = actions_.model())
                     model->closeSession();
             }},
        {.member = &ArchiveCommands::add_,
         .text = tr("Add"),
         .symbol = QStringLiteral("plus"),
         .toolTip = tr("Add files to the archive"),
         .handler = [this] { addFiles(); }},
        {.member = &ArchiveCommands::extractTo_,
         .text = tr("Extract To…"),
         .symbol = QStringLiteral("arrow.down.doc"),
         .toolTip = tr("Extract"),
         .toolTipKeys = extractKeys,
         .shortcut = extractKeys,
         .handler = [this] { extractToSelection(); }},
        {.member = &ArchiveCommands::extractHere_,
         .text = tr("Extract Here"),
         .handler = [this] { startTask(actions_.extractHere()); }},
        {.member = &ArchiveCommands::test_,
         .text = tr("Test"),
         .symbol = QStringLiteral("checkmark.shield"),
         .toolTip = tr("Test archive integrity"),
         .shortcut = QKeySequence(Qt::CTRL | Qt::Key_T),
         .handler = [this] { startTask(actions_.test()); }},
        {.member = &ArchiveCommands::quickLook_,
         .text = tr("Quick Look"),
         .symbol = QStringLiteral("eye"),
         .toolTip = tr("Quick Look"),
         .toolTipKeys = quickLookKeys,
         .shortcut = quickLookKeys,
         .shortcutContext = Qt::WidgetShortcut,
         .handler =
             [this] {
                 // front() of an empty list is undefined, so the handler checks for itself and
                 // does not rely on the action being disabled.
                 const NodeRefs& nodes = browser_.shownSelection();
                 if (!nodes.empty())
                     startTask(actions_.open(nodes.front()));
             }},
        {.member = &ArchiveCommands::delete_,
         .text = tr("Delete"),
         .symbol = QStringLiteral("trash"),
         .toolTip = tr("Delete from archive"),
         .toolTipKeys = deleteKeys,
         .shortcut = deleteKeys,
         .shortcutContext = Qt::WidgetShortcut,
         .handler = [this] { deleteNodes(browser_.shownSelection()); }},
        {.member = &ArchiveCommands::newFolder_,
         .text = tr("New Folder"),
         .shortcut = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
         .handler = [this] { startTask(actions_.newFolder(browser_.folder())); }},
        {.member = &ArchiveCommands::rename_,
         .text = tr("Rename…"),
         .handler =
             [this] {
                 const NodeRefs& nodes = browser_.shownSelection();
                 if (!nodes.empty())
                     startTask(actions_.rename(nodes.front()));
             }},
        {.member = &ArchiveCommands::convert_,
         .text = tr("Convert…"),
         .handler = [this] { actions_.setShowConvert(true); }},
        {.member = &ArchiveCommands::shareArchive_,
         .text = tr("Share Archive…"),
         .handler = [this] { showSharePicker(actions_.session()->bus(), {actions_.session()->url()}); }},
        {.member = &ArchiveCommands::showInFileManager_,
         .text = tr("Show in File Manager"),
         .handler = [this] { revealInFileManager(actions_.session()->bus(), {actions_.session()->url()}); }},
        {.member = &ArchiveCommands::info_,
         .text = tr("Info"),
         .shortcut = QKeySequence(Qt::CTRL | Qt::Key_I),
         .handler = [this] { actions_.setShowInfo(true); }},
        {.member = &ArchiveCommands::enclosingFolder_,
         .symbol = QStringLiteral("chevron.up"),
         .toolTip = tr("Enclosing Folder"),
         .toolTipKeys = upKeys,
         .shortcut = upKeys,
         .handler = [this] { browser_.goToEnclosingFolder(); }},
    };
}

QAction* ArchiveCommands::action(const ActionRow& row) {
    auto* created = new QAction(row.text, this);
    if (!row.symbol.isEmpty())
        created->setIcon(symbolIcon(row.symbol, QApplication::palette().color(QPalette::ButtonText)));
    if (!row.shortcut.isEmpty())
        created->setShortcut(row.shortcut);
    created->setShortcutContext(row.shortcutContext);
    // Without a tooltip of its own, a QAction shows one derived from its text.
    if (!row.toolTip.isEmpty())
        created->setToolTip(row.toolTipKeys.isEmpty() ? row.toolTip
                                                      : withShortcut(row.toolTip, row.toolTipKeys));
    // The connection keeps a copy of the handler, which it needs: the rows are gone once the
    // constructor's loop ends.
    connect(created, &QAction::triggered, this, row.handler);
    return created;
}

void ArchiveCommands::update() {
    // Every state is worked out anew from the session and the browser, not from what has changed,
    // so the order in which signals arrive does not matter.
    const ArchiveSession& session = *actions_.session();
    // Closing the archive while its operation runs would cancel that operation without a word: the
    // overlay's Cancel is the way to stop it.
    close_->setEnabled(!session.isBusy());
    // An archive that could not be listed cannot be extracted, tested or converted either.
    const bool readable = !session.loadError();
    for (QAction* reading : {extractTo_, extractHere_, test_, convert_})
        reading->setEnabled(readable);
    const bool canChange = browser_.canChangeArchive();
    // Commands on the selection act on the selected rows shown: a row that a search hides stays
    // selected, but the user no longer sees it.
    const NodeRefs& shown = browser_.shownSelection();
    // While the archive can be changed, one selected file enables Quick Look, Delete and Rename,
    // one folder enables Delete and Rename, and three rows enable Delete alone.
    quickLook_->setEnabled(shown.size() == 1 && !shown.front()->isDirectory());
    add_->setEnabled(canChange);
    delete_->setEnabled(!shown.empty() && canChange);
    newFolder_->setEnabled(canChange);
    rename_->setEnabled(shown.size() == 1 && canChange);
    // The root's path is "", and there is nothing above it.
    enclosingFolder_->setEnabled(!browser_.folder().empty());
    // An archive opened from inside another one lies in the temporary root: extracting beside it or
    // showing it would only reach a throw-away copy.
    const bool nested = session.isInTempRoot();
    extractHere_->setVisible(!nested);
    showInFileManager_->setVisible(!nested);
}

void ArchiveCommands::addFiles() {
    // An empty result means that nothing was picked. The target folder is read after the panel has
    // closed, so the files go to the folder shown at that moment.
    const auto urls = pickFiles(tr("Add to %1").arg(actions_.session()->displayName()), false, true);
    if (!urls.empty())
        startTask(actions_.add(urls, browser_.folder()));
}

void ArchiveCommands::extractAll() {
    // No nodes stands for the whole archive, and "" for its root as the folder. The new id makes
    // two requests for the same target differ.
    actions_.setExtractTarget(ArchiveActions::ExtractTarget{QUuid::createUuid(), std::nullopt, ""});
}

void ArchiveCommands::extract(const NodeRefs& nodes) {
    actions_.setExtractTarget(ArchiveActions::ExtractTarget{QUuid::createUuid(), nodes, browser_.folder()});
}

void ArchiveCommands::extractToSelection() {
    // This tests the rows on show, not the whole selection: with two selected rows that are both
    // hidden by a search, the command extracts the entire archive.
    if (browser_.shownSelection().empty())
        extractAll();
    else
        extract(browser_.shownSelection());
}

void ArchiveCommands::openNode(const NodeRef& node) {
    if (node->isDirectory())
        browser_.open(std::string(node->path()));
    else
        startTask(actions_.open(node));
}

void ArchiveCommands::deleteNodes(const NodeRefs& nodes) {
    startTask(actions_.deleteNodes(nodes));
}

void ArchiveCommands::share(const NodeRefs& nodes) {
    // The coroutine gets its own share of the session, which keeps it alive until the extraction
    // is over.
    if (!nodes.empty())
        startTask(shareExtracted(actions_.session(), nodes));
}

// Fills the menu for no node, one node or several. Commands that change the archive are left out
// when it cannot be changed, instead of being disabled as in update(). The lambdas hold copies of
// the nodes, so an entry acts on what was selected when the menu was filled, even if the selection
// changes while it is open.
void ArchiveCommands::fillContextMenu(QMenu& menu, const NodeRefs& nodes) {
    const bool canChange = browser_.canChangeArchive();
    if (nodes.empty()) {
        if (canChange) {
            menu.addAction(tr("Add Files…"), this, &ArchiveCommands::addFiles);
            menu.addAction(tr("New Folder"), this,
                           [this] { startTask(actions_.newFolder(browser_.folder())); });
            menu.addSeparator();
        }
        menu.addAction(tr("Extract All…"), this, &ArchiveCommands::extractAll);
        return;
    }
    if (nodes.size() == 1) {
        const NodeRef node = nodes.front();
        // Both labels run openNode, which makes the same distinction: a folder is browsed, a file
        // goes to ArchiveActions.
        menu.addAction(node->isDirectory() ? tr("Open") : tr("Quick Look"), this,
                       [this, node] { openNode(node); });
        if (!node->isDirectory())
            menu.addAction(tr("Open With Default App"), this,
                           [this, node] { startTask(actions_.openWithDefaultApp(node)); });
        menu.addSeparator();
        // Qt takes "&" in a menu text as the mark of a mnemonic, so a file named "Q&A.txt" would
        // lose it without mnemonicSafe.
        menu.addAction(mnemonicSafe(tr("Extract “%1”…").arg(nodeName(node))), this,
                       [this, nodes] { extract(nodes); });
        menu.addAction(tr("Share…"), this, [this, nodes] { share(nodes); });
        if (canChange) {
            menu.addSeparator();
            menu.addAction(tr("Rename…"), this, [this, node] { startTask(actions_.rename(node)); });
            menu.addAction(tr("Delete"), this, [this, nodes] { deleteNodes(nodes); });
        }
        return;
    }
    // At least two nodes are left here, so the text gives their number instead of a name, and
    // Rename, which takes a single node, is not offered.
    menu.addAction(tr("Extract %1 Items…").arg(nodes.size()), this, [this, nodes] { extract(nodes); });
    menu.addAction(tr("Share…"), this, [this, nodes] { share(nodes); });
    if (canChange) {
        menu.addSeparator();
        menu.addAction(tr("Delete"), this, [this, nodes] { deleteNodes(nodes); });
    }
}

void ArchiveCommands::primaryAction(const NodeRefs& nodes) {
    // With no node or several there is no single target, and nothing happens.
    if (nodes.size() == 1)
        openNode(nodes.front());
}

bool ArchiveCommands::handleDrop(const std::vector<fs::path>& urls) {
    // A drop is turned down while there is no listing or the archive is in use, including the time
    // until a reload's rows are shown.
    if (!actions_.session()->listing() || browser_.archiveInUse())
        return false;
    startTask(actions_.add(urls, browser_.folder()));
    // True says that the add was started, not that it has succeeded.
    return true;
}
