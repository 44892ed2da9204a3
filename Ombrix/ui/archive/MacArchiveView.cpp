/*
 * Builds the archive window's content and ties its widgets to the browser, the commands and the
 * session. The browser holds folder, query, sort order and selection: edits in the table and
 * search field go to it, and its signals bring new rows and state back. `restoringSelection_`
 * marks selection changes that come from the browser, so they are not sent back as user edits.
 * Session signals lead to updateContent, which picks the page shown. Drags out of the table run as
 * extractions listed in `drags_` until they end, while files dropped in go to the commands.
 */
#include "archive/MacArchiveView.h"

#include "AppModel.h"
#include "ArchiveActions.h"
#include "FileUrl.h"
#include "archive/ArchiveBrowser.h"
#include "archive/ArchiveCommands.h"
#include "archive/ArchiveStatusBar.h"
#include "archive/ArchiveTableModel.h"
#include "archive/ArchiveTableView.h"
#include "archive/BreadcrumbBar.h"
#include "archive/DragExtraction.h"
#include "archive/DropOverlay.h"
#include "archive/NameCellDelegate.h"
#include "archive/StartTask.h"
#include "components/FileIcon.h"
#include "components/Placeholder.h"
#include "components/SymbolImage.h"

#include <QAction>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <unordered_set>

namespace fs = std::filesystem;

namespace {

// Widths in pixels: a column starts at `ideal`, and a resize below `minimum` is set back to it.
struct ColumnWidths {
    int minimum;
    int ideal;
};
// Indexed by ArchiveColumn, so the pairs must keep the order of that enum.
constexpr ColumnWidths columnWidths[archiveColumnCount] = {{200, 340}, {60, 80},  {60, 80},
                                                           {40, 50},   {70, 110}, {100, 150}};
constexpr int searchFieldWidth = 200;
constexpr int toolbarIconSize = 16;

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // A plain frame is drawn in the foreground role's colour, so this role is what colours the
    // line.
    line->setForegroundRole(QPalette::Mid);
    line->setFixedHeight(1);
    return line;
}

QWidget* spinnerPage(const QString& label, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto* bar = new QProgressBar(page);
    // An empty range turns the bar into a busy indicator that shows no progress value.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(160);
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    if (!label.isEmpty()) {
        auto* text = new QLabel(page);
        // The label can hold an archive's name, which automatic format detection could take for
        // rich text.
        text->setTextFormat(Qt::PlainText);
        text->setText(label);
        text->setAlignment(Qt::AlignHCenter);
        layout->addWidget(text);
    }
    layout->addStretch(1);
    return page;
}

// The local files of a drop, or none when it brings anything else.
std::optional<std::vector<fs::path>> droppedFiles(const QMimeData& data) {
    if (!data.hasUrls())
        return std::nullopt;
    std::vector<fs::path> files;
    for (const QUrl& url : data.urls()) {
        fs::path file = Platform::pathFromFileUrl(url);
        // One URL that yields an empty path turns down the whole drop: of three URLs with one such
        // among them, none is returned, not the other two.
        if (file.empty())
            return std::nullopt;
        files.push_back(std::move(file));
    }
    // A result that holds a value therefore holds at least one path.
    if (files.empty())
        return std::nullopt;
    return files;
}

} // namespace

MacArchiveView::MacArchiveView(std::shared_ptr<ArchiveSession> session, AppModel& model, QWidget* parent)
    : QWidget(parent) {
    // The commands take references to the browser and the actions, so both must exist first.
    actions_ = new ArchiveActions(session, model, this);
    browser_ = new ArchiveBrowser(session, this);
    commands_ = new ArchiveCommands(*browser_, *actions_, this);
    setWindowTitle(session->displayName());
    setAcceptDrops(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolbar_ = new QToolBar(this);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar_->setIconSize(QSize(toolbarIconSize, toolbarIconSize));
    toolbar_->setMovable(false);
    toolbar_->addAction(commands_->close());
    // An empty widget that takes up the spare width pushes the actions after it to the right end
    // of the toolbar.
    auto* gap = new QWidget(toolbar_);
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(gap);
    toolbar_->addAction(commands_->add());
    auto* extract = new QToolButton(toolbar_);
    extract->setObjectName(QStringLiteral("extractButton"));
    extract->setText(tr("Extract"));
    extract->setIcon(commands_->extractTo()->icon());
    extract->setToolTip(commands_->extractTo()->toolTip());
    extract->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    extract->setPopupMode(QToolButton::MenuButtonPopup);
    extract->setMenu(commands_->extractMenu());
    connect(extract, &QToolButton::clicked, commands_->extractTo(), &QAction::trigger);
    // enabledChanged reports changes only, so the state at the start is copied once before the
    // button follows it. Text, icon and tooltip are copied once and not followed.
    extract->setEnabled(commands_->extractTo()->isEnabled());
    connect(commands_->extractTo(), &QAction::enabledChanged, extract, &QWidget::setEnabled);
    toolbar_->addWidget(extract);
    toolbar_->addAction(commands_->test());
    toolbar_->addAction(commands_->quickLook());
    toolbar_->addAction(commands_->deleteSelection());
    auto* more = new QToolButton(toolbar_);
    more->setObjectName(QStringLiteral("moreButton"));
    more->setText(tr("More"));
    more->setIcon(symbolIcon(QStringLiteral("ellipsis.circle"), palette().color(QPalette::ButtonText)));
    more->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setMenu(commands_->moreMenu());
    toolbar_->addWidget(more);
    search_ = new QLineEdit(toolbar_);
    search_->setPlaceholderText(tr("Search"));
    search_->setClearButtonEnabled(true);
    search_->setFixedWidth(searchFieldWidth);
    toolbar_->addWidget(search_);
    layout->addWidget(toolbar_);

    breadcrumbs_ = new BreadcrumbBar(*browser_, commands_->enclosingFolder(), this);
    layout->addWidget(breadcrumbs_);
    layout->addWidget(divider(this));

    stack_ = new QStackedWidget(this);
    stack_->addWidget(makeTable());
    loading_ = spinnerPage(tr("Opening %1…").arg(session->displayName()), stack_);
    stack_->addWidget(loading_);
    spinner_ = spinnerPage({}, stack_);
    stack_->addWidget(spinner_);
    passwordPlaceholder_ = new Placeholder(
        QStringLiteral("lock.fill"), tr("Password Required"), tr("This archive is encrypted."),
        Placeholder::Action{tr("Enter Password…"), [this] { startTask(this->session()->load()); }}, stack_);
    stack_->addWidget(passwordPlaceholder_);
    layout->addWidget(stack_, 1);

    layout->addWidget(divider(this));
    statusBar_ = new ArchiveStatusBar(*browser_, this);
    layout->addWidget(statusBar_);

    // The overlay is in no layout: resizeEvent and setDropTargeted give it the size of the view.
    dropOverlay_ = new DropOverlay(this);
    dropOverlay_->hide();

    connect(search_, &QLineEdit::textChanged, browser_, &ArchiveBrowser::setQuery);
    // Typing changes the query, which comes back here. An equal text is left alone, because
    // setText would move the cursor to the end and clear the undo history while the user types.
    connect(browser_, &ArchiveBrowser::queryChanged, this, [this] {
        if (search_->text() != browser_->query())
            search_->setText(browser_->query());
    });
    connect(browser_, &ArchiveBrowser::rowsChanged, this, &MacArchiveView::showRows);
    // Only a cleared selection is passed on here; a selection that outlives a change of rows is
    // put back by restoreSelection. The flag keeps selectionEdited from answering this clear with
    // an edit of its own.
    connect(browser_, &ArchiveBrowser::selectionChanged, this, [this] {
        if (!restoringSelection_ && browser_->selection().empty() &&
            table_->selectionModel()->hasSelection()) {
            restoringSelection_ = true;
            table_->clearSelection();
            restoringSelection_ = false;
        }
    });
    const ArchiveSession* observed = session.get();
    // All four signals end in the same method, which reads the whole state again, so the order in
    // which they arrive does not matter.
    connect(observed, &ArchiveSession::listingChanged, this, &MacArchiveView::updateContent);
    connect(observed, &ArchiveSession::isLoadingChanged, this, &MacArchiveView::updateContent);
    connect(observed, &ArchiveSession::needsPasswordChanged, this, &MacArchiveView::updateContent);
    connect(observed, &ArchiveSession::loadErrorChanged, this, &MacArchiveView::updateContent);
    makeShortcuts();
    connect(stack_, &QStackedWidget::currentChanged, this, &MacArchiveView::pageShown);
    updateContent();
    // The table, added first, is already the stack's current page. If updateContent keeps it,
    // currentChanged is not emitted, so the focus is set up by this direct call.
    pageShown();
    showRows(false);
}

// `destroyed` of an extraction is connected to updateBusy, which uses the status bar and the
// Escape shortcut. Both are children that may be deleted before the extraction is, hence the
// disconnecting here.
MacArchiveView::~MacArchiveView() {
    cancelDrags();
    // The extractions below the view (its own, and those of drags from its table) go with its children
    // after this body, when the view is half gone: none may call back.
    for (DragExtraction* extraction : findChildren<DragExtraction*>())
        extraction->disconnect(this);
}

const std::shared_ptr<ArchiveSession>& MacArchiveView::session() const {
    return actions_->session();
}

QWidget* MacArchiveView::content() const {
    return stack_->currentWidget();
}

bool MacArchiveView::dropTargeted() const {
    return dropOverlay_->isVisible();
}

// Makes the table with its model and returns it for the stack. The constructor must call this
// before updateContent, pageShown and showRows, which use `table_` or `tableModel_`.
QWidget* MacArchiveView::makeTable() {
    table_ = new ArchiveTableView(this);
    tableModel_ = new ArchiveTableModel(this);
    // The model comes before the widths and the selection connection below: without it the header
    // has no sections to size, and setModel installs the selection model that is connected to.
    table_->setModel(tableModel_);
    table_->setItemDelegateForColumn(int(ArchiveColumn::name), new NameCellDelegate(table_));
    QHeaderView* header = table_->header();
    // The header knows one minimum for all its sections, so it gets the smallest of the table, 40.
    // The sectionResized handler below enforces the larger ones.
    header->setMinimumSectionSize(columnWidths[int(ArchiveColumn::ratio)].minimum);
    for (int column = 0; column < archiveColumnCount; ++column)
        table_->setColumnWidth(column, columnWidths[column].ideal);
    // Set before the signal is connected, so this first indicator does not reach the browser as a
    // sort request.
    header->setSortIndicator(int(ArchiveColumn::name), Qt::AscendingOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &MacArchiveView::sortIndicatorChanged);
    // Pulling the name column to 150 sets it back to 200. That resize calls this handler again,
    // now with 200, which passes the check and ends the recursion.
    connect(header, &QHeaderView::sectionResized, this, [header](int column, int, int width) {
        if (column < archiveColumnCount && width < columnWidths[column].minimum)
            header->resizeSection(column, columnWidths[column].minimum);
    });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MacArchiveView::selectionEdited);
    connect(table_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        // Activating a row inside the selection acts on the whole selection, one outside it on
        // that row alone: with rows 2, 3 and 5 selected, row 3 hands over all three and row 7 only
        // itself.
        const bool selected = table_->selectionModel()->isRowSelected(index.row(), {});
        commands_->primaryAction(nodesOfRows(selected ? selectedRows(*table_) : QList<int>{index.row()}));
    });
    connect(table_, &ArchiveTableView::contextMenuRequested, this, &MacArchiveView::showContextMenu);
    connect(table_, &ArchiveTableView::dragRequested, this, &MacArchiveView::dragSelection);
    // Space and Delete act on the table only, so that the search field keeps both keys.
    table_->addAction(commands_->quickLook());
    table_->addAction(commands_->deleteSelection());
    return table_;
}

void MacArchiveView::makeShortcuts() {
    for (QAction* action : {commands_->extractTo(), commands_->test(), commands_->newFolder(),
                            commands_->info(), commands_->enclosingFolder()}) {
        // With this context the keys work while the focus is on the view or a widget inside it.
        // That needs the action added to the view itself, not just to a toolbar or menu.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    auto* find = new QAction(this);
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QAction::triggered, this, [this] {
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
    });
    addAction(find);
    cancelDrags_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelDrags_->setContext(Qt::WidgetWithChildrenShortcut);
    // An enabled shortcut would take Escape from the focused widget, so updateBusy enables it only
    // while there are extractions to cancel.
    cancelDrags_->setEnabled(false);
    connect(cancelDrags_, &QShortcut::activated, this, &MacArchiveView::cancelDrags);
}

// Shows the page for the first state that holds, so the order of the tests matters: a session that
// is loading again while it still has an error shows the loading page, not the old message.
void MacArchiveView::updateContent() {
    const ArchiveSession& session = *this->session();
    // Once a listing exists the table stays, also while an edit reloads the archive.
    if (session.listing()) {
        stack_->setCurrentWidget(table_);
    } else if (session.isLoading()) {
        stack_->setCurrentWidget(loading_);
    } else if (session.needsPassword()) {
        stack_->setCurrentWidget(passwordPlaceholder_);
    } else if (session.loadError()) {
        // The placeholder gets its message when it is made, so each error needs a new one.
        // Deleting the old widget also takes it out of the stack.
        delete errorPlaceholder_;
        errorPlaceholder_ = new Placeholder(
            QStringLiteral("exclamationmark.triangle"), tr("Can’t Open Archive"), *session.loadError(),
            Placeholder::Action{tr("Try Again"), [this] { startTask(this->session()->load()); }}, stack_);
        stack_->addWidget(errorPlaceholder_);
        stack_->setCurrentWidget(errorPlaceholder_);
    } else {
        stack_->setCurrentWidget(spinner_);
    }
}

// Focus given to the view goes to the table, where Space and Delete act. While the table is not shown
// (the archive is loading, or asks for a password) the view keeps it itself: a hidden table would take
// it from no window. It passes on when the table shows.
void MacArchiveView::pageShown() {
    const bool tableShown = stack_->currentWidget() == table_;
    // Read before the proxy changes, because setting a proxy can itself move the focus. The
    // window's focus widget is also known while the window is inactive, and testing for the view
    // itself leaves the focus alone when the search field has it.
    const bool focusOnView = window()->focusWidget() == this;
    setFocusProxy(tableShown ? table_ : nullptr);
    if (tableShown && focusOnView)
        table_->setFocus(Qt::OtherFocusReason);
}

void MacArchiveView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again with every restore from minimised: only a session never loaded loads
    // here; a failed or password-stopped load waits for its placeholder's button.
    if (session()->neverLoaded())
        startTask(session()->load());
}

void MacArchiveView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    dropOverlay_->setGeometry(rect());
}

// Puts the browser's rows into the table. With `sameTable` the scroll position is kept, otherwise
// the table starts at the top.
void MacArchiveView::showRows(bool sameTable) {
    const int scroll = table_->verticalScrollBar()->value();
    // The flag covers both steps: a selection lost while the rows are exchanged would otherwise
    // pass through selectionEdited and overwrite the browser's selection before restoreSelection
    // reads it.
    restoringSelection_ = true;
    tableModel_->setRows(browser_->rows(), !browser_->query().isEmpty());
    restoreSelection();
    restoringSelection_ = false;
    if (sameTable)
        table_->verticalScrollBar()->setValue(scroll);
    else
        table_->scrollToTop();
}

// Selects again the rows whose paths are in the browser's selection (after new rows came in).
void MacArchiveView::restoreSelection() {
    const auto& selection = browser_->selection();
    if (selection.empty())
        return;
    // The views point into the browser's own strings, so that selection must not change before
    // this method ends.
    const std::unordered_set<std::string_view> paths(selection.begin(), selection.end());
    const FolderRows& rows = tableModel_->rows();
    QItemSelection selected;
    int first = -1;
    // Neighbouring selected rows are joined into one range, and the loop goes one step past the
    // last row to close a range that reaches the end. With 8 rows and 2, 3, 4 and 7 selected, row
    // 5 closes 2 to 4 and the extra step 8 closes 7.
    for (int row = 0; row <= int(rows.size()); ++row) {
        const bool isSelected = row < int(rows.size()) && paths.contains(rows.node(size_t(row))->path());
        if (isSelected && first < 0)
            first = row;
        if (!isSelected && first >= 0) {
            selected.select(tableModel_->index(first, 0),
                            tableModel_->index(row - 1, archiveColumnCount - 1));
            first = -1;
        }
    }
    // A single call with all ranges replaces the selection in one change, not one for each range.
    table_->selectionModel()->select(selected, QItemSelectionModel::ClearAndSelect);
}

// Passes the user's selection on to the browser, as row numbers of the table in its present order.
void MacArchiveView::selectionEdited() {
    if (restoringSelection_)
        return;
    const QList<int> rows = selectedRows(*table_);
    browser_->selectRows(std::vector<int>(rows.begin(), rows.end()));
}

void MacArchiveView::sortIndicatorChanged(int column, Qt::SortOrder order) {
    if (!isSortable(ArchiveColumn(column))) {
        // The ratio column does not sort: put the indicator back on the order in force.
        const SortKey& current = browser_->sortOrder().front();
        // Without the blocker, setting the indicator back would emit sortIndicatorChanged and sort
        // again. Reading the first key requires that the browser's sort order is never empty.
        QSignalBlocker blocker(table_->header());
        table_->header()->setSortIndicator(int(current.column),
                                           current.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        return;
    }
    browser_->sortBy(ArchiveColumn(column), order == Qt::AscendingOrder);
}

// Turns table rows into nodes, in the order given. The rows must exist in the model; each goes
// through the display order, so with an order of {2, 0, 1} row 0 is the set's node 2.
NodeRefs MacArchiveView::nodesOfRows(const QList<int>& rows) const {
    const FolderRows& shown = tableModel_->rows();
    NodeRefs nodes;
    nodes.reserve(size_t(rows.size()));
    for (const int row : rows)
        nodes.push_back(nodeRef(shown.set->folder(), shown.node(size_t(row))));
    return nodes;
}

void MacArchiveView::showContextMenu(const QList<int>& rows, const QPoint& globalPosition) {
    QMenu menu(this);
    // The menu is filled with nodes, not row numbers, because exec runs an event loop in which the
    // table's rows may change.
    commands_->fillContextMenu(menu, nodesOfRows(rows));
    menu.exec(globalPosition);
}

DragExtraction* MacArchiveView::startDragExtraction(const NodeRefs& nodes) {
    const ArchiveSession& session = *this->session();
    auto* extraction = new DragExtraction(session.url(), session.password(), nodes, this);
    drags_.append(extraction);
    // Ends only the tracking: the extraction itself lives on, since a drop target may still ask
    // for its files.
    connect(extraction, &DragExtraction::finished, this, [this, extraction] {
        drags_.removeAll(extraction);
        updateBusy();
    });
    // A drag that ends before the files are ready takes its extraction along, without `finished`.
    connect(extraction, &QObject::destroyed, this, &MacArchiveView::updateBusy);
    // The title is copied into the handler because the extraction goes away together with its
    // drag, and the toast must not depend on it.
    connect(extraction, &DragExtraction::targetGaveUp, this,
            [bus = &session.bus(), title = extraction->title()] {
                bus->showProblemToast(tr("“%1” took too long to prepare. Use Extract instead.").arg(title));
            });
    updateBusy();
    return extraction;
}

void MacArchiveView::dragSelection() {
    const NodeRefs nodes = nodesOfRows(selectedRows(*table_));
    if (nodes.empty())
        return;
    // A drag cannot wait for a password prompt: the password is asked for instead, then the user drags
    // again.
    if (actions_->dragNeedsPassword(nodes)) {
        startTask(actions_->askPasswordForDrag(nodes));
        return;
    }
    // attachTo below makes the drag the owner, and the platform may let the drag go before this
    // method ends. The QPointer then turns null, where a plain pointer would dangle.
    QPointer<DragExtraction> extraction = startDragExtraction(nodes);
    auto* drag = new QDrag(table_);
    drag->setMimeData(new DraggedEntriesMimeData(extraction));
    const NodeRef& first = nodes.front();
    drag->setPixmap(FileIcon::pixmap(QString::fromUtf8(first->name().data(), qsizetype(first->name().size())),
                                     first->isDirectory(), 32, palette(), devicePixelRatioF()));
    extraction->attachTo(drag);
    // exec returns when the drag has ended. IgnoreAction means nobody took the files, so the
    // copies can go; after a drop they must stay for the target to read.
    if (drag->exec(Qt::CopyAction) == Qt::IgnoreAction && extraction)
        extraction->discard();
}

void MacArchiveView::updateBusy() {
    // A deleted extraction leaves a null pointer in the list. Qt clears it before emitting
    // `destroyed`, so the one just gone is dropped in this call too, and the title read below
    // comes from a live object.
    drags_.removeAll(nullptr);
    cancelDrags_->setEnabled(!drags_.isEmpty());
    // New drags are appended, so with several running the oldest is named. An empty text ends the
    // busy display.
    statusBar_->setBusy(drags_.isEmpty() ? QString() : tr("Preparing “%1”…").arg(drags_.front()->title()));
}

// Asks each listed extraction to stop. Their entries leave the list through the `finished`
// handler, not here.
void MacArchiveView::cancelDrags() {
    for (const QPointer<DragExtraction>& extraction : drags_) {
        if (extraction)
            extraction->cancel();
    }
}

void MacArchiveView::setDropTargeted(bool targeted) {
    if (targeted) {
        const QString folder = QString::fromStdString(browser_->folder());
        // The folder path is empty at the root of the archive, where the archive's own name is
        // shown instead.
        dropOverlay_->setText(tr("Add to %1").arg(folder.isEmpty() ? session()->displayName() : folder));
        dropOverlay_->setGeometry(rect());
        // Raised each time so that it covers the view's other children, whatever their stacking
        // order has become.
        dropOverlay_->raise();
    }
    dropOverlay_->setVisible(targeted);
}

void MacArchiveView::dragEnterEvent(QDragEnterEvent* event) {
    // A drag that started in this application (rows of our own table) never adds anything.
    if (event->source() || !droppedFiles(*event->mimeData())) {
        event->ignore();
        return;
    }
    // Qt sends the later move and drop events only to a widget that accepted the enter event.
    event->acceptProposedAction();
    setDropTargeted(true);
}

void MacArchiveView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source()) {
        event->ignore();
        return;
    }
    // The URLs were already checked when the drag entered, so the frequent move events do not go
    // through them again.
    event->acceptProposedAction();
}

void MacArchiveView::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void MacArchiveView::dropEvent(QDropEvent* event) {
    // A drop is not followed by a leave event, so the overlay has to be hidden here.
    setDropTargeted(false);
    const auto files = event->source() ? std::nullopt : droppedFiles(*event->mimeData());
    // A drop that the commands turn down is ignored, so the drag's source is not told that its
    // files were taken.
    if (files && commands_->handleDrop(*files))
        event->acceptProposedAction();
    else
        event->ignore();
}
