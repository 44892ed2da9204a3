/*
 * Extracts dragged entries on a pool thread and hands their file URLs to the drop target when it
 * asks. The constructor groups the entries by parent folder and starts run(). The mime data's
 * retrieveData() calls waitForUrls(), which turns a local event loop until the worker has ended.
 * The stop source carries a cancel request to the worker, and the future brings its outcome back.
 * A failed run() removes its work folders itself; those of a successful one are left for
 * discard().
 */
#include "archive/DragExtraction.h"

#include "ArchiveSession.h"
#include "FileUrl.h"
#include "TempRoot.h"
#include "archive/ArchivePath.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent>

#include <map>

namespace fs = std::filesystem;

namespace {

const QString uriListType = QStringLiteral("text/uri-list");

} // namespace

DragExtraction::DragExtraction(fs::path archive, std::optional<std::string> password, const NodeRefs& nodes,
                               QObject* parent)
    : QObject(parent) {
    std::vector<Group> groups;
    std::map<std::string, size_t, std::less<>> groupOfParent;
    for (const NodeRef& node : nodes) {
        // Entries with a dot component or an empty name are left out, since the paths are about to
        // be turned into files on disk.
        if (!isPlainArchivePath(node->path()) || node->name().empty())
            continue;
        const std::string parentPath = node->parent() ? std::string(node->parent()->path()) : std::string();
        // The map stores an index because groups may move in memory as it grows. For a/x, b/y,
        // a/z, the first two add groups 0 and 1, and a/z finds group 0 again.
        auto [at, added] = groupOfParent.try_emplace(parentPath, groups.size());
        if (added)
            groups.push_back(Group{parentPath, {}});
        groups[at->second].paths.emplace_back(node->path());
    }
    const std::string_view firstName = nodes.empty() ? std::string_view() : nodes.front()->name();
    title_ = nodes.size() == 1 ? QString::fromUtf8(firstName.data(), qsizetype(firstName.size()))
                               : tr("%1 Items").arg(nodes.size());
    auto* watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this] {
        // Set before the signal, so that error() already answers in the slots it calls.
        finished_ = true;
        emit finished();
    });
    future_ = QtConcurrent::run(&DragExtraction::run, std::move(archive), std::move(password),
                                std::move(groups), stop_.get_token());
    // Set after the connection above, so that even a worker that ends at once is reported.
    watcher->setFuture(future_);
}

DragExtraction::~DragExtraction() {
    // The worker touches nothing of this object, but it must not go on writing after the drag ended.
    stop_.request_stop();
}

void DragExtraction::cancel() {
    stop_.request_stop();
}

void DragExtraction::discard() {
    cancel();
    // Repeated calls still cancel, but the removal is queued only once.
    if (std::exchange(discarded_, true))
        return;
    // Runs on the pool once the worker has ended (at once when it has), whatever becomes of this object.
    future_.then(QtFuture::Launch::Async, [](const Outcome& outcome) {
        // Empty after a failure, as run() has then removed the folders already.
        for (const fs::path& folder : outcome.folders)
            removeWorkFolder(folder);
    });
}

void DragExtraction::attachTo(QObject* drag) {
    // From here on the extraction is deleted with the drag, and its destructor asks the worker to
    // stop.
    setParent(drag);
    // A drag emits `destroyed` before it deletes its children, so this extraction still answers.
    connect(drag, &QObject::destroyed, this, [this] {
        // A wait still open at this point means that a target asked for the files and never got
        // them.
        if (waiting_ > 0 && !finished_)
            emit targetGaveUp();
    });
}

QList<QUrl> DragExtraction::waitForUrls() {
    // Only local copies are used after the wait: the window (and this extraction with it) may be
    // closed while the event loop turns.
    const QFuture<Outcome> future = future_;
    if (!finished_) {
        // The user's keys still count here: Escape cancels a drop that takes too long.
        QEventLoop loop;
        connect(this, &DragExtraction::finished, &loop, &QEventLoop::quit);
        // The second way out of the loop: this object may be deleted during the wait, and
        // finished() would then never come.
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        const QPointer<DragExtraction> self(this);
        // A count, not a flag, because another request can arrive while the loop turns and start a
        // wait of its own.
        ++waiting_;
        loop.exec();
        // The pointer is null once the object is gone, and then no member may be touched.
        if (self)
            --waiting_;
    }
    // If the object died during the wait, the worker may still be running and result() would
    // block, so the list is empty instead. A failed extraction gives an empty list too.
    return future.isFinished() ? future.result().urls : QList<QUrl>();
}

QString DragExtraction::error() const {
    // result() would block while the worker runs, so the error stays empty until then.
    return finished_ ? future_.result().error : QString();
}

// Takes its arguments by value and uses no member, so it can outlast the object that started it.
DragExtraction::Outcome DragExtraction::run(fs::path archive, std::optional<std::string> password,
                                            std::vector<Group> groups, std::stop_token stop) {
    Outcome outcome;
    for (const Group& group : groups) {
        // One folder per group keeps equal names apart: a/x and b/x would otherwise both be
        // written as x.
        const fs::path folder = makeWorkFolder(QStringLiteral("drag"));
        // Recorded before extracting, so that a failure in this very group removes its folder as
        // well.
        outcome.folders.push_back(folder);
        const auto extracted =
            ArchiveSession::extractEntriesInto(folder, archive, password, group.paths, group.parent, stop);
        // One failed group fails the whole drag: the URLs gathered so far are dropped because
        // their files are deleted here.
        if (extracted.error) {
            for (const fs::path& made : outcome.folders)
                removeWorkFolder(made);
            return Outcome{{}, *extracted.error, {}};
        }
        for (const fs::path& item : extracted.items)
            outcome.urls.append(Platform::fileUrlFromPath(item));
    }
    return outcome;
}

DraggedEntriesMimeData::DraggedEntriesMimeData(DragExtraction* extraction) : extraction_(extraction) {}

QStringList DraggedEntriesMimeData::formats() const {
    // Answered without waiting, as targets may ask for the formats while the drag is still moving
    // over them.
    return {uriListType};
}

bool DraggedEntriesMimeData::hasFormat(const QString& mimeType) const {
    return mimeType == uriListType;
}

QVariant DraggedEntriesMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType != uriListType || !extraction_)
        return {};
    // The wait happens here, when a target asks for the data itself.
    const QList<QUrl> urls = extraction_->waitForUrls();
    if (type.id() == QMetaType::QByteArray || type.id() == QMetaType::QString) {
        QByteArray list;
        // The uri-list format ends each URL with a carriage return and a line feed, the last one
        // included.
        for (const QUrl& url : urls)
            list += url.toEncoded() + "\r\n";
        return type.id() == QMetaType::QString ? QVariant(QString::fromUtf8(list)) : QVariant(list);
    }
    // Other requested types get a list of URL variants, the form QMimeData::urls() reads.
    QVariantList list;
    for (const QUrl& url : urls)
        list.append(url);
    return list;
}
