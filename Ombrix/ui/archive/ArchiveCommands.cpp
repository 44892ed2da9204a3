#include "archive/ArchiveCommands.h"

#include "AppModel.h"
#include "ArchiveActions.h"
#include "FilePanels.h"
#include "Workspace.h"
#include "archive/ArchiveBrowser.h"
#include "archive/StartTask.h"
#include "components/PlainText.h"
#include "components/SymbolImage.h"
#include "components/Tint.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>

namespace fs = std::filesystem;

namespace {

QString withShortcut(const QString& text, const QKeySequence& shortcut) {
    return QStringLiteral("%1 (%2)").arg(text, shortcut.toString(QKeySequence::NativeText));
}

QString nodeName(const NodeRef& node) {
    return QString::fromUtf8(node->name().data(), qsizetype(node->name().size()));
}

QCoro::Task<void> shareExtracted(std::shared_ptr<ArchiveSession> session, NodeRefs nodes) {
    const auto urls = co_await session->extractForPreview(std::move(nodes));
    if (urls)
        showSharePicker(*urls);
}

} // namespace

ArchiveCommands::ArchiveCommands(ArchiveBrowser& browser, ArchiveActions& actions, QObject* parent)
    : QObject(parent), browser_(browser), actions_(actions) {
    close_ = action({}, QStringLiteral("chevron.backward"));
    close_->setToolTip(withShortcut(tr("Close Archive"), QKeySequence::Close));
    connect(close_, &QAction::triggered, this, [this] {
        if (AppModel* model = actions_.model())
            model->closeSession();
    });

    add_ = action(tr("Add"), QStringLiteral("plus"));
    add_->setToolTip(tr("Add files to the archive"));
    connect(add_, &QAction::triggered, this, &ArchiveCommands::addFiles);

    extractTo_ = action(tr("Extract To…"), QStringLiteral("arrow.down.doc"));
    extractTo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    extractTo_->setToolTip(withShortcut(tr("Extract"), extractTo_->shortcut()));
    connect(extractTo_, &QAction::triggered, this, &ArchiveCommands::extractToSelection);

    extractHere_ = action(tr("Extract Here"), {});
    connect(extractHere_, &QAction::triggered, this, [this] { startTask(actions_.extractHere()); });

    test_ = action(tr("Test"), QStringLiteral("checkmark.shield"));
    test_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    test_->setToolTip(tr("Test archive integrity"));
    connect(test_, &QAction::triggered, this, [this] { startTask(actions_.test()); });

    quickLook_ = action(tr("Quick Look"), QStringLiteral("eye"));
    quickLook_->setShortcut(QKeySequence(Qt::Key_Space));
    quickLook_->setShortcutContext(Qt::WidgetShortcut);
    quickLook_->setToolTip(withShortcut(tr("Quick Look"), quickLook_->shortcut()));
    connect(quickLook_, &QAction::triggered, this, [this] {
        const NodeRefs nodes = browser_.selectedNodes();
        if (!nodes.empty())
            startTask(actions_.open(nodes.front()));
    });

    delete_ = action(tr("Delete"), QStringLiteral("trash"));
    delete_->setShortcut(QKeySequence::Delete);
    delete_->setShortcutContext(Qt::WidgetShortcut);
    delete_->setToolTip(withShortcut(tr("Delete from archive"), delete_->shortcut()));
    connect(delete_, &QAction::triggered, this, [this] { deleteNodes(browser_.shownSelection()); });

    newFolder_ = action(tr("New Folder"), {});
    newFolder_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    connect(newFolder_, &QAction::triggered, this,
            [this] { startTask(actions_.newFolder(browser_.folder())); });

    rename_ = action(tr("Rename…"), {});
    connect(rename_, &QAction::triggered, this, [this] {
        const NodeRefs& nodes = browser_.shownSelection();
        if (!nodes.empty())
            startTask(actions_.rename(nodes.front()));
    });

    convert_ = action(tr("Convert…"), {});
    connect(convert_, &QAction::triggered, this, [this] { actions_.setShowConvert(true); });

    shareArchive_ = action(tr("Share Archive…"), {});
    connect(shareArchive_, &QAction::triggered, this,
            [this] { showSharePicker({actions_.session()->url()}); });

    showInFileManager_ = action(tr("Show in File Manager"), {});
    connect(showInFileManager_, &QAction::triggered, this, [this] {
        if (Platform::Workspace* workspace = Platform::workspace())
            workspace->revealInFileManager({actions_.session()->url()});
    });

    info_ = action(tr("Info"), {});
    info_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(info_, &QAction::triggered, this, [this] { actions_.setShowInfo(true); });

    enclosingFolder_ = action({}, QStringLiteral("chevron.up"));
    enclosingFolder_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    enclosingFolder_->setToolTip(withShortcut(tr("Enclosing Folder"), enclosingFolder_->shortcut()));
    connect(enclosingFolder_, &QAction::triggered, this, [this] { browser_.goToEnclosingFolder(); });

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
    connect(session, &ArchiveSession::listingChanged, this, &ArchiveCommands::update);
    connect(session, &ArchiveSession::loadErrorChanged, this, &ArchiveCommands::update);
    connect(session, &ArchiveSession::busyChanged, this, &ArchiveCommands::update);
    connect(session, &ArchiveSession::editingChanged, this, &ArchiveCommands::update);
    connect(&browser_, &ArchiveBrowser::selectionChanged, this, &ArchiveCommands::update);
    connect(&browser_, &ArchiveBrowser::folderChanged, this, &ArchiveCommands::update);
    connect(&browser_, &ArchiveBrowser::rowsChanged, this, &ArchiveCommands::update);
    update();
}

QAction* ArchiveCommands::action(const QString& text, const QString& symbol) {
    auto* created = new QAction(text, this);
    if (!symbol.isEmpty())
        created->setIcon(symbolIcon(symbol, QApplication::palette().color(QPalette::ButtonText)));
    return created;
}

void ArchiveCommands::update() {
    const ArchiveSession& session = *actions_.session();
    // Closing the archive while its operation runs would cancel that operation without a word: the
    // overlay's Cancel is the way to stop it.
    close_->setEnabled(!session.isBusy());
    // An archive that could not be listed cannot be extracted, tested or converted either.
    const bool readable = !session.loadError();
    for (QAction* reading : {extractTo_, extractHere_, test_, convert_})
        reading->setEnabled(readable);
    const bool canChange = browser_.canChangeArchive();
    const NodeRefs selected = browser_.selectedNodes();
    const NodeRefs& shown = browser_.shownSelection();
    quickLook_->setEnabled(selected.size() == 1 && !selected.front()->isDirectory());
    add_->setEnabled(canChange);
    delete_->setEnabled(!shown.empty() && canChange);
    newFolder_->setEnabled(canChange);
    rename_->setEnabled(shown.size() == 1 && canChange);
    enclosingFolder_->setEnabled(!browser_.folder().empty());
    // An archive opened from inside another one lies in the temporary root: extracting beside it or
    // showing it would only reach a throw-away copy.
    const bool nested = actions_.session()->isInTempRoot();
    extractHere_->setVisible(!nested);
    showInFileManager_->setVisible(!nested);
}

void ArchiveCommands::addFiles() {
    const auto urls = pickFiles(tr("Add to %1").arg(actions_.session()->displayName()), false, true);
    if (!urls.empty())
        startTask(actions_.add(urls, browser_.folder()));
}

void ArchiveCommands::extractAll() {
    actions_.setExtractTarget(ArchiveActions::ExtractTarget{QUuid::createUuid(), std::nullopt, ""});
}

void ArchiveCommands::extract(const NodeRefs& nodes) {
    actions_.setExtractTarget(ArchiveActions::ExtractTarget{QUuid::createUuid(), nodes, browser_.folder()});
}

void ArchiveCommands::extractToSelection() {
    if (browser_.selection().empty())
        extractAll();
    else
        extract(browser_.selectedNodes());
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
    if (!nodes.empty())
        startTask(shareExtracted(actions_.session(), nodes));
}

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
        menu.addAction(node->isDirectory() ? tr("Open") : tr("Quick Look"), this,
                       [this, node] { openNode(node); });
        if (!node->isDirectory())
            menu.addAction(tr("Open With Default App"), this,
                           [this, node] { startTask(actions_.openWithDefaultApp(node)); });
        menu.addSeparator();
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
    menu.addAction(tr("Extract %1 Items…").arg(nodes.size()), this, [this, nodes] { extract(nodes); });
    menu.addAction(tr("Share…"), this, [this, nodes] { share(nodes); });
    if (canChange) {
        menu.addSeparator();
        menu.addAction(tr("Delete"), this, [this, nodes] { deleteNodes(nodes); });
    }
}

void ArchiveCommands::primaryAction(const NodeRefs& nodes) {
    if (nodes.size() == 1)
        openNode(nodes.front());
}

bool ArchiveCommands::handleDrop(const std::vector<fs::path>& urls) {
    if (!actions_.session()->listing() || browser_.archiveInUse())
        return false;
    startTask(actions_.add(urls, browser_.folder()));
    return true;
}
