/*
 * Loads one archive off the main thread and publishes the result on the session, asks for its
 * password when needed, and prepares the settings for rewriting it. Each load pass hands copies of
 * the path and password to a background worker, then resumes to store the listing, tree and flags
 * and emit their signals. The closed flag, the stop source and the pass number decide whether a
 * resumed coroutine may still publish. A list of live sessions, joined on construction and left on
 * destruction, lets one session start reloads of the others showing the same file.
 */
#include "ArchiveSession.h"

#include "ArchiveWriteLock.h"
#include "BackgroundWork.h"
#include "DisplayText.h"
#include "ErrorText.h"
#include "FormatProbe.h"
#include "LeftBehindFiles.h"
#include "Listing.h"
#include "MultiPart.h"
#include "PathText.h"
#include "SecurityScope.h"
#include "TempRoot.h"
#include "WriteProtection.h"

#include <QPointer>

namespace fs = std::filesystem;

namespace {

// A listing (without its items) and the tree of its items, both made off the main thread, whether
// the archive is a set of several parts (found by looking for the other parts on disk) and whether its
// file is write-protected.
struct LoadedArchive {
    std::shared_ptr<const ArchiveListing> listing;
    std::shared_ptr<const Node> root;
    bool multiPart = false;
    bool readOnlyFile = false;
};

} // namespace

std::shared_ptr<ArchiveSession> ArchiveSession::create(fs::path url, std::optional<QString> displayName,
                                                       UIBus& bus) {
    // The constructor is private, so std::make_shared cannot call it. Handing the new object to a
    // shared_ptr at once is also what makes shared_from_this() work in load and editSpec.
    return std::shared_ptr<ArchiveSession>(new ArchiveSession(std::move(url), std::move(displayName), bus));
}

// `url` is moved into url_, so the later initialisers read url_. This relies on url_ being
// declared before displayName_ and scoped_ in the class.
ArchiveSession::ArchiveSession(fs::path url, std::optional<QString> displayName, UIBus& bus)
    : id_(QUuid::createUuid()), url_(std::move(url)),
      displayName_(displayName ? std::move(*displayName) : Platform::fileNameText(url_)), bus_(&bus),
      scoped_(Platform::SecurityScope::startAccessing(url_)), root_(Node::build({})) {
    openSessions().push_back(this);
}

ArchiveSession::~ArchiveSession() {
    std::erase(openSessions(), this);
    closing_.request_stop();
    if (scoped_)
        Platform::SecurityScope::stopAccessing(url_);
}

std::vector<ArchiveSession*>& ArchiveSession::openSessions() {
    static std::vector<ArchiveSession*> sessions; // not owned; main thread only
    return sessions;
}

bool ArchiveSession::isInTempRoot() const {
    return isInsideTempRoot(url_);
}

bool ArchiveSession::canEdit() const {
    // The listing_ test comes first because the pointer is null until a load has succeeded.
    return listing_ && isEditableFormat(listing_->formatName) && !multiPart_ && !readOnlyFile_ &&
           !isInTempRoot();
}

void ArchiveSession::ownCopyIn(fs::path folder) {
    copyFolder_ = std::move(folder);
}

void ArchiveSession::close() {
    // Set before the stop request, which can run stop callbacks at once: whatever they reach
    // already sees a closed session. A second call finds copyFolder_ emptied by the exchange and
    // discards nothing.
    closed_ = true;
    closing_.request_stop();
    // Work still reading the copy has been told to stop; the file it holds open stays readable to it.
    if (auto folder = std::exchange(copyFolder_, std::nullopt))
        discardWorkFolder(std::move(*folder));
}

ArchiveSession::Span::Span(ArchiveSession& session, int ArchiveSession::*count,
                           void (ArchiveSession::*changed)())
    : session_(session), count_(count), changed_(changed) {
    // Overlapping spans signal only at the ends: with two of them the count goes 0, 1, 2, 1, 0,
    // and just the first and last steps emit.
    if ((session_.*count_)++ == 0)
        emit(session_.*changed_)();
}

ArchiveSession::Span::~Span() {
    if (--(session_.*count_) == 0)
        emit(session_.*changed_)();
}

void ArchiveSession::setIsLoading(bool loading) {
    if (std::exchange(isLoading_, loading) != loading)
        emit isLoadingChanged();
}

void ArchiveSession::setLoadError(std::optional<QString> error) {
    // `error` is copied into the exchange, not moved, because the comparison after it still needs
    // its value.
    if (std::exchange(loadError_, error) != error)
        emit loadErrorChanged();
}

void ArchiveSession::setNeedsPassword(bool needs) {
    if (std::exchange(needsPassword_, needs) != needs)
        emit needsPasswordChanged();
}

QCoro::Task<void> ArchiveSession::load() {
    const auto self = shared_from_this(); // alive across every suspension below
    while (!closed_) {
        // If pass 1 is still running when another load starts pass 2, pass 1 resumes, finds 1 != 2
        // and leaves without touching isLoading_, which now belongs to pass 2.
        const int pass = ++loadPass_;
        setIsLoading(true);
        setLoadError(std::nullopt);
        setNeedsPassword(false);
        // The worker gets its own copies, since password_ can change on the main thread while it
        // runs.
        std::function<LoadedArchive()> work = [url = url_, password = password_,
                                               stop = closing_.get_token()] {
            // Copies that an edit of this archive left beside it when its process was killed go now.
            ArchiveEngine::removeLeftStagingCopies(realArchivePath(url));
            ArchiveEngine::ListedTree listed = ArchiveEngine::listTree(url, password, {}, stop);
            return LoadedArchive{std::make_shared<const ArchiveListing>(std::move(listed.listing)),
                                 std::move(listed.root), MultiPart::parts(url).size() > 1,
                                 ArchiveEngine::isWriteProtected(url)};
        };
        auto outcome = co_await runInBackground<LoadedArchive>(std::move(work));
        // A closed session publishes nothing; a newer pass publishes its own outcome.
        if (closed_ || pass != loadPass_)
            co_return;
        setIsLoading(false);
        if (outcome.value) {
            // Both flags are set before listingChanged so that a slot calling canEdit() sees
            // values matching the new listing. During that signal root() is still the old tree;
            // revisionChanged is the point where everything agrees.
            multiPart_ = outcome.value->multiPart;
            readOnlyFile_ = outcome.value->readOnlyFile;
            listing_ = std::move(outcome.value->listing);
            emit listingChanged();
            root_ = std::move(outcome.value->root);
            emit rootChanged();
            ++revision_;
            emit revisionChanged();
            co_return;
        }
        if (!passwordRequiredFlag(outcome.error)) {
            setLoadError(errorText(outcome.error));
            co_return;
        }
        setNeedsPassword(true);
        // With no password held, the first prompt is not marked wrong. The answer is stored below,
        // so if the next pass is refused too, the prompt then says so.
        std::optional<std::string> answer = co_await askForPassword(password_.has_value());
        if (!answer || pass != loadPass_)
            co_return;
        password_ = std::move(answer);
    }
}

QCoro::Task<std::optional<std::string>> ArchiveSession::askForPassword(bool wrong) {
    auto asking = bus_->askPassword(displayName_, wrong, closing_.get_token());
    const auto answer = co_await std::move(asking);
    if (closed_ || !answer || answer->isEmpty())
        co_return std::nullopt;
    co_return answer->toStdString();
}

QCoro::Task<std::optional<WriterSpec>> ArchiveSession::editSpec() {
    const auto self = shared_from_this();
    if (listing_ && listing_->hasEncrypted && !password_) {
        std::optional<std::string> answer = co_await askForPassword(false);
        if (!answer)
            co_return std::nullopt;
        password_ = std::move(answer);
    }
    std::function<std::optional<WriterSpec>()> probe = [url = url_, password = password_] {
        return ArchiveEngine::rewriteSpec(url, password);
    };
    auto outcome = co_await runInBackground<std::optional<WriterSpec>>(std::move(probe));
    if (closed_)
        co_return std::nullopt;
    if (outcome.error) {
        alertError(*bus_, outcome.error);
        co_return std::nullopt;
    }
    // Two layers: outcome.value holds the probe's result, and that result is itself empty when the
    // format cannot be rewritten.
    if (!*outcome.value) {
        const QString format =
            listing_ ? QString::fromStdString(formatDisplayName(listing_->formatName, listing_->filters))
                     : QStringLiteral("This");
        alert(*bus_, QStringLiteral("Read-only format"),
              format +
                  " archives can be opened and extracted, but not modified. Use Convert to save a ZIP or 7Z "
                  "copy.");
        co_return std::nullopt;
    }
    co_return *outcome.value;
}

void ArchiveSession::reloadOtherSessionsOf(const fs::path& realPath) {
    // Loops over a copy, because load() runs up to its first suspension right here and its signals
    // may lead to sessions being added to or removed from the list.
    for (ArchiveSession* other : std::vector(openSessions())) {
        // `realPath` must already be resolved, as it is compared with each session's resolved
        // path; a session opened through a symbolic link therefore matches too.
        if (other != this && !other->closed_ && realArchivePath(other->url_) == realPath)
            other->load();
    }
}
