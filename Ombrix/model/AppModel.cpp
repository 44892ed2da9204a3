/*
 * Owns the open archives and feeds the sheets of the root view one request at a time. Create
 * requests pass through one pending slot with a queue behind it: clearing the slot schedules the
 * next request from the event loop. Opened archives become sessions at the end of a list, and
 * closing takes from that same end. A direct extraction uses a session that never enters the list.
 */
#include "AppModel.h"

#include "ExtractReport.h"
#include "FilePanels.h"
#include "PathText.h"
#include "RevealInFileManager.h"
#include "WriteAccessAlert.h"

#include <QPointer>
#include <QTimer>

namespace fs = std::filesystem;

namespace {

// A QPointer resets itself when its object is destroyed, so the destructor has nothing to clear
// here.
QPointer<AppModel>& sharedModel() {
    static QPointer<AppModel> model; // main thread only
    return model;
}

} // namespace

AppModel::AppModel(QObject* parent) : QObject(parent), recents_(QStringLiteral("recents.v1")) {
    recents_.load();
    sharedModel() = this;
}

AppModel::~AppModel() {
    for (const auto& session : macSessions_)
        session->close();
}

AppModel* AppModel::shared() {
    return sharedModel();
}

void AppModel::setPendingCreate(std::optional<std::vector<fs::path>> sources) {
    pendingCreate_ = std::move(sources);
    emit pendingCreateChanged();
    // From the event loop: the presenter that cleared the request closes its sheet first.
    if (!pendingCreate_ && !waitingCreates_.empty())
        QTimer::singleShot(0, this, &AppModel::showNextCreate);
}

void AppModel::requestCreate(std::vector<fs::path> sources) {
    // The queue is tested too: between a clear and its timer nothing is pending, and a newcomer
    // would overtake those already waiting.
    if (pendingCreate_ || !waitingCreates_.empty())
        waitingCreates_.push_back(std::move(sources));
    else
        setPendingCreate(std::move(sources));
}

void AppModel::showNextCreate() {
    // Two clears in a row start two timers, and the slot may have been filled meanwhile; a late
    // timer then finds it taken and leaves it alone.
    if (pendingCreate_ || waitingCreates_.empty())
        return;
    std::vector<fs::path> next = std::move(waitingCreates_.front());
    waitingCreates_.pop_front();
    setPendingCreate(std::move(next));
}

void AppModel::setPendingExtract(std::optional<fs::path> archive) {
    pendingExtract_ = std::move(archive);
    emit pendingExtractChanged();
}

void AppModel::open(fs::path url, std::optional<QString> displayName) {
    recents_.add(url);
    macSessions_.append(ArchiveSession::create(url, std::move(displayName), bus_));
    emit macSessionsChanged();
}

void AppModel::openCopy(fs::path copy, QString displayName) {
    open(copy, std::move(displayName));
    // open appends, so the last session is the one made for this copy.
    macSessions_.last()->ownCopyIn(copy.parent_path());
}

void AppModel::closeSession() {
    if (macSessions_.isEmpty())
        return;
    // The local pointer keeps the session alive through close() and the signal, after it has left
    // the list.
    const std::shared_ptr<ArchiveSession> closed = macSessions_.takeLast();
    closed->close();
    emit macSessionsChanged();
}

void AppModel::showOpenPanel() {
    const auto chosen = pickFiles(QStringLiteral("Open Archive"), true, false);
    if (!chosen.empty())
        open(chosen.front());
}

void AppModel::showExtractPanel() {
    const auto chosen = pickFiles(QStringLiteral("Choose an archive to extract"), true, false);
    if (chosen.empty())
        return;
    if (auto archive = archiveToExtract(chosen.front(), chosen))
        setPendingExtract(std::move(*archive));
}

QCoro::Task<void> AppModel::extract(fs::path url, ExtractRequest request) {
    const QPointer<AppModel> self(this);
    if (!archiveToExtract(url, {url}) || !ensureWriteAccessOrAlert(bus_, request.dest, request.dest))
        co_return;
    const auto session = ArchiveSession::create(url, std::nullopt, bus_);
    auto extracting = session->extract(request.dest, std::nullopt, "", request.overwrite);
    const auto result = co_await std::move(extracting);
    // The model may have gone during the wait, and bus_ below is its member, so this test comes
    // before any use of it.
    if (!self || !result)
        co_return;
    // Entries that were refused are reported, never a count of files that hides them.
    const bool alerted = alertExtractionWarnings(bus_, *result);
    const QString extracted =
        "Extracted " + QString::number(result->files) + " files to " + Platform::fileNameText(request.dest);
    if (!alerted)
        bus_.showToast(extracted, request.dest);
    if (request.reveal)
        revealInFileManager(bus_, {request.dest}, alerted ? QString() : extracted);
}
