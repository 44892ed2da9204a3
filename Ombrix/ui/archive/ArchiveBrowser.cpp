/*
 * Turns a session's tree into the rows of one table. A change of folder, search, sort order or
 * listing goes through refreshRows, which computes a small table at once and leaves a large one to
 * startRows; rows_ is replaced in applyRows alone. generation_ tells an overtaken background
 * result from the current one. The selection is kept as paths, so it can outlive a reload, and the
 * selected nodes on show are derived from it again when the rows change.
 */
#include "archive/ArchiveBrowser.h"

#include "ByteFormatter.h"
#include "OutFormat.h"
#include "archive/ArchivePath.h"
#include "components/OffGuiThread.h"

#include <algorithm>
#include <unordered_set>

namespace {

// How long typing pauses before a large search starts.
constexpr int searchDebounceMs = 120;

// Works on its arguments alone, so it can run on a pool thread. With `reuse` only the sort is
// done; the caller must have checked that the set belongs to this folder and query, as nothing
// here compares them.
FolderRows computeRows(std::shared_ptr<const RowSet> reuse, NodeRef folder, QString query, SortOrder order) {
    FolderRows rows;
    rows.set = reuse ? std::move(reuse)
                     : (query.isEmpty() ? RowSet::children(folder) : RowSet::matches(folder, query));
    rows.order = rows.set->sorted(order);
    return rows;
}

} // namespace

ArchiveBrowser::ArchiveBrowser(std::shared_ptr<ArchiveSession> session, QObject* parent)
    : QObject(parent), session_(std::move(session)) {
    debounce_.setSingleShot(true);
    debounce_.setInterval(searchDebounceMs);
    connect(&debounce_, &QTimer::timeout, this, [this] { startRows(debouncedSameTable_); });
    connect(session_.get(), &ArchiveSession::revisionChanged, this, &ArchiveBrowser::reloaded);
    // A session that already has its listing gets its first rows here; otherwise the table stays
    // empty until a later refresh finds one.
    if (session_->listing())
        refreshRows(false);
}

NodeRef ArchiveBrowser::currentNode() const {
    const auto& root = session_->root();
    const Node* node = root->find(folder_);
    return nodeRef(root, node ? node : root.get());
}

QStringList ArchiveBrowser::folderComponents() const {
    QStringList parts;
    for (const std::string_view part : pathComponents(folder_))
        parts.append(QString::fromUtf8(part.data(), qsizetype(part.size())));
    return parts;
}

NodeRefs ArchiveBrowser::selectedNodes() const {
    const auto& root = session_->root();
    NodeRefs nodes;
    for (const std::string& path : selection_) {
        if (const Node* node = root->find(path))
            nodes.push_back(nodeRef(root, node));
    }
    return nodes;
}

void ArchiveBrowser::setSelection(std::vector<std::string> paths) {
    selection_ = std::move(paths);
    updateShownSelection();
    emit selectionChanged();
}

// The rows are known here, so the shown nodes are added directly, without the table scan that
// setSelection needs. Each index must lie within the current rows_. Selected paths that a search
// hides are dropped too.
void ArchiveBrowser::selectRows(const std::vector<int>& rows) {
    selection_.clear();
    clearShownSelection();
    for (const int row : rows) {
        const Node* node = rows_.node(size_t(row));
        selection_.emplace_back(node->path());
        addShown(node);
    }
    emit selectionChanged();
}

void ArchiveBrowser::clearShownSelection() {
    shownSelection_.clear();
    shownSelectedSize_ = 0;
}

void ArchiveBrowser::addShown(const Node* node) {
    // The reference is made through the folder the rows came from, not the session's root: after a
    // reload that root may already be another tree while the old rows are still shown.
    shownSelection_.push_back(nodeRef(rows_.set->folder(), node));
    shownSelectedSize_ += node->size();
}

void ArchiveBrowser::updateShownSelection() {
    clearShownSelection();
    if (selection_.empty() || !rows_.set)
        return;
    // The views point into the strings of selection_, which must not change while this set is in
    // use. Walking the rows, not the paths, gives the result in table order.
    const std::unordered_set<std::string_view> selected(selection_.begin(), selection_.end());
    for (size_t row = 0; row < rows_.size(); ++row) {
        const Node* node = rows_.node(row);
        if (selected.contains(node->path()))
            addShown(node);
    }
}

void ArchiveBrowser::sortBy(ArchiveColumn column, bool ascending) {
    if (!isSortable(column))
        return;
    // The column's old key goes first, so no column appears twice, and the other keys stay behind
    // as tie-breakers: sorting by the third of three columns gives third, first, second.
    std::erase_if(sortOrder_, [&](const SortKey& key) { return key.column == column; });
    sortOrder_.insert(sortOrder_.begin(), SortKey{column, ascending});
    emit sortOrderChanged();
    refreshRows(true);
}

void ArchiveBrowser::setQuery(const QString& query) {
    if (query == query_)
        return;
    query_ = query;
    emit queryChanged();
    refreshRows(false);
}

bool ArchiveBrowser::formatIsEditable() const {
    const auto& listing = session_->listing();
    return listing && isEditableFormat(listing->formatName);
}

std::optional<QString> ArchiveBrowser::readOnlyReason() const {
    if (!session_->listing())
        return std::nullopt;
    // The format is checked first, so a write-protected file in a read-only format reports its
    // format.
    if (!formatIsEditable())
        return tr("Read-only format");
    if (session_->isReadOnlyFile())
        return tr("Read-only file");
    return std::nullopt;
}

bool ArchiveBrowser::archiveInUse() const {
    return session_->isBusy() || session_->isEditing() || reloadPending_;
}

bool ArchiveBrowser::canChangeArchive() const {
    return formatIsEditable() && !session_->isMultiPart() && !session_->isReadOnlyFile() && !archiveInUse();
}

QString ArchiveBrowser::statusText() const {
    const auto& listing = session_->listing();
    if (!listing)
        return {};
    const auto& bytes = Platform::byteFormatter();
    if (!shownSelection_.empty()) {
        return tr("%1 of %2 selected, %3")
            .arg(shownSelection_.size())
            .arg(rows_.size())
            .arg(bytes.string(shownSelectedSize_));
    }
    return tr("%1 files, %2 → %3")
        .arg(listing->fileCount)
        .arg(bytes.string(listing->totalSize))
        .arg(bytes.string(listing->archiveSize));
}

void ArchiveBrowser::open(std::string folder) {
    // Folder, selection and search are all reset before the first signal, so no listener sees the
    // new folder with the old search. The rows are still the former ones until refreshRows
    // replaces them.
    folder_ = std::move(folder);
    selection_.clear();
    clearShownSelection();
    query_.clear();
    emit folderChanged();
    emit queryChanged();
    emit selectionChanged();
    refreshRows(false);
}

void ArchiveBrowser::goToEnclosingFolder() {
    // The root has no parent and leads to "", so going up from there stays at the root, though it
    // still clears the selection and the search.
    const Node* parent = currentNode()->parent();
    open(parent ? std::string(parent->path()) : std::string());
}

void ArchiveBrowser::openBreadcrumb(int index) {
    const auto parts = pathComponents(folder_);
    std::string path;
    // For folder "a/b/c", index 1 gives "a/b". A negative index gives the root, and one past the
    // end gives the whole folder.
    for (int i = 0; i <= index && i < int(parts.size()); ++i) {
        if (i > 0)
            path += '/';
        path += parts[size_t(i)];
    }
    open(std::move(path));
}

void ArchiveBrowser::reloaded() {
    const auto& root = session_->root();
    const bool folderGone = root->find(folder_) == nullptr;
    if (folderGone) {
        folder_.clear();
        emit folderChanged();
    }
    const size_t before = selection_.size();
    std::erase_if(selection_, [&](const std::string& path) { return root->find(path) == nullptr; });
    // Set before selectionChanged is sent, so that a listener asking archiveInUse() already gets
    // true.
    reloadPending_ = true;
    if (selection_.size() != before) {
        updateShownSelection();
        emit selectionChanged();
    }
    refreshRows(!folderGone && rows_.set != nullptr);
}

void ArchiveBrowser::refreshRows(bool sameTable) {
    // Raised even when there is no listing, so that a computation still running for the earlier
    // inputs is dropped when it ends. A search waiting for its pause is called off as well.
    ++generation_;
    debounce_.stop();
    if (!session_->listing())
        return;
    const NodeRef folder = currentNode();
    // A plain folder costs its direct children, a search everything below it: a folder with 200
    // children and 80,000 files beneath is listed at once but searched in the background. Exactly
    // 5000 still counts as small.
    const bool large = query_.isEmpty() ? folder->children().size() > backgroundThreshold
                                        : size_t(folder->fileCount()) > backgroundThreshold;
    if (!large) {
        const bool reuse = rows_.set && rows_.set->folder() == folder && rows_.set->query() == query_;
        applyRows(computeRows(reuse ? rows_.set : nullptr, folder, query_, sortOrder_), sameTable);
    } else if (!query_.isEmpty() && !sameTable) {
        // Only a new search waits for typing to pause; a new sort or a reload of a large search
        // starts at once.
        debouncedSameTable_ = sameTable;
        debounce_.start();
    } else {
        startRows(sameTable);
    }
}

void ArchiveBrowser::startRows(bool sameTable) {
    const NodeRef folder = currentNode();
    const bool reuse = rows_.set && rows_.set->folder() == folder && rows_.set->query() == query_;
    const uint64_t generation = generation_;
    ++pending_;
    // Only allocation can fail in here; a table that could not be made stays as it was.
    runOffGuiThread<FolderRows>(
        this,
        [set = reuse ? rows_.set : nullptr, folder, query = query_, order = sortOrder_]() mutable noexcept {
            // The lambda is noexcept, so an exception leaving it would end the program. The empty
            // result has no set, which applyRows ignores.
            try {
                return computeRows(std::move(set), std::move(folder), std::move(query), std::move(order));
            } catch (...) {
                return FolderRows{};
            }
        },
        [this, generation, sameTable](FolderRows rows) {
            // Counted down for overtaken results too, or rowsPending() would stay true. If
            // generation 4 was started and a keystroke has since raised the number to 5, the
            // result is dropped.
            --pending_;
            if (generation == generation_)
                applyRows(std::move(rows), sameTable);
        });
}

void ArchiveBrowser::applyRows(FolderRows rows, bool sameTable) {
    if (!rows.set)
        return;
    rows_ = std::move(rows);
    // The flag and the shown selection are brought up to date before the signal, as listeners read
    // both. No selectionChanged is sent here: whoever depends on shownSelection() must follow
    // rowsChanged too.
    reloadPending_ = false;
    updateShownSelection();
    emit rowsChanged(sameTable);
}
