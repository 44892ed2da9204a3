/*
 * Carries out what the user does with one open archive: previewing, extracting, editing, testing
 * and converting. The actions are coroutines that check their input, hand the work to the session
 * and report on its bus; an empty result ends them quietly, since the session has already told the
 * user. A window can close while an action is suspended, so each keeps its own shared pointer to
 * the session and touches this object afterwards only behind a QPointer. Sheets and previews are
 * driven by fields whose setters emit a signal.
 */
#include "ArchiveActions.h"

#include "AppModel.h"
#include "ArchiveNaming.h"
#include "ByteFormatter.h"
#include "CreatedFolder.h"
#include "ErrorText.h"
#include "ExtractReport.h"
#include "ItemsOnDisk.h"
#include "OpenWithDefaultApp.h"
#include "PathText.h"
#include "TempRoot.h"
#include "WriteAccessAlert.h"

namespace fs = std::filesystem;

namespace {

// Why `name` cannot name an entry, or none when it can. A name must not be empty, "." or "..", nor
// hold the separators "/" and "\" (the engine reads "\" as a folder separator too): such a name would
// make an entry that extraction refuses or that lands in another folder. Nor may it pass the 255 bytes
// that file systems allow a name.
std::optional<QString> nameProblem(const QString& name) {
    constexpr qsizetype longestName = 255; // bytes of UTF-8
    // Trimming serves this test only: a name with spaces around it is accepted and kept as typed.
    if (name.trimmed().isEmpty())
        return QStringLiteral("Enter a name.");
    if (name == "." || name == "..")
        return "A name can’t be " + quoted(name) + ".";
    for (const QChar separator : {u'/', u'\\'})
        if (name.contains(separator))
            return "A name can’t contain " + quoted(separator) + ".";
    // The limit counts bytes, not characters: 128 letters "é" take 256 bytes in UTF-8 and are
    // refused, while 255 plain ASCII letters pass.
    if (name.toUtf8().size() > longestName)
        return QStringLiteral("That name is too long.");
    return std::nullopt;
}

// Whether `name` can name an entry; when it cannot, the user is told why.
bool acceptName(UIBus& bus, const QString& name) {
    const auto problem = nameProblem(name);
    if (problem)
        alert(bus, QStringLiteral("Invalid Name"), *problem);
    return !problem;
}

QString items(qsizetype count) {
    return QString::number(count) + " item" + (count == 1 ? "" : "s");
}

void nameTaken(UIBus& bus, const QString& name) {
    alert(bus, QStringLiteral("Name Taken"), quoted(name) + " already exists here.");
}

// The archive's top level is the empty path and must not give a leading slash: "a.txt" in "" stays
// "a.txt", in "docs" it becomes "docs/a.txt".
std::string childPath(const std::string& folder, const QString& name) {
    return folder.empty() ? name.toStdString() : folder + "/" + name.toStdString();
}

// An encrypted file at or below `nodes` whose extraction proves a password: the smallest encrypted file
// among them, else the same within the first encrypted folder among them, and so on down (a look at a
// few folders, never a walk of the tree). Null when none is encrypted.
const Node* smallEncryptedFile(const NodeRefs& nodes) {
    // Plain pointers borrowed from the tree: the caller's `nodes` must keep it alive while the
    // result is in use.
    std::vector<const Node*> candidates;
    for (const NodeRef& node : nodes)
        candidates.push_back(node.get());
    for (;;) {
        const Node* smallest = nullptr;
        const Node* folder = nullptr;
        for (const Node* node : candidates) {
            if (!node->isEncrypted())
                continue;
            // The first of two equally small files wins. With encrypted files of 900 and 40 bytes
            // beside an encrypted folder, the 40-byte file is the answer and the folder is never
            // looked into.
            if (!node->isDirectory() && (!smallest || node->size() < smallest->size()))
                smallest = node;
            else if (node->isDirectory() && !folder)
                folder = node;
        }
        // Also the way out when nothing here is encrypted: both pointers are null then, and null
        // is returned.
        if (smallest || !folder)
            return smallest;
        // One level down per round, so the loop ends at the latest where the folders do.
        candidates.assign(folder->children().begin(), folder->children().end());
    }
}

} // namespace

ArchiveActions::ArchiveActions(std::shared_ptr<ArchiveSession> session, AppModel& model, QObject* parent)
    : QObject(parent), session_(std::move(session)), model_(&model) {}

AppModel* ArchiveActions::model() const {
    return model_;
}

void ArchiveActions::setExtractTarget(std::optional<ExtractTarget> target) {
    extractTarget_ = std::move(target);
    emit extractTargetChanged();
}

// std::exchange stores the new value and hands back the old one, so setting the same value again
// emits nothing; setShowConvert works the same way. The setters for optional values emit on every
// call.
void ArchiveActions::setShowInfo(bool show) {
    if (std::exchange(showInfo_, show) != show)
        emit showInfoChanged();
}

void ArchiveActions::setTestSheet(std::optional<TestSheet> sheet) {
    testSheet_ = std::move(sheet);
    emit testSheetChanged();
}

void ArchiveActions::setShowConvert(bool show) {
    if (std::exchange(showConvert_, show) != show)
        emit showConvertChanged();
}

void ArchiveActions::setPreviewURL(std::optional<fs::path> url) {
    previewURL_ = std::move(url);
    emit previewURLChanged();
}

QCoro::Task<void> ArchiveActions::open(NodeRef node) {
    if (node->isDirectory())
        co_return;
    const QPointer<ArchiveActions> self(this);
    const auto session = session_;
    NodeRefs nodes{node};
    const auto urls = co_await session->extractForPreview(std::move(nodes));
    if (!self || !urls || urls->empty())
        co_return;
    const fs::path& first = urls->front();
    // An archive inside the archive opens as a session of its own, which takes over the work
    // folder of the extracted copy. Its title shows the way there: "b.zip" inside an archive shown
    // as "a.zip" becomes "a.zip › b.zip".
    if (isSupportedArchive(first)) {
        if (model_)
            model_->openCopy(first, session->displayName() + " › " + QString::fromUtf8(node->name()));
        co_return;
    }
    // The items are set before the URL, so whoever reacts to previewURLChanged already finds them
    // in place.
    previewItems_ = {first};
    emit previewItemsChanged();
    setPreviewURL(first);
}

QCoro::Task<void> ArchiveActions::openWithDefaultApp(NodeRef node) {
    const auto session = session_;
    NodeRefs nodes{node};
    const auto urls = co_await session->extractForPreview(std::move(nodes));
    if (!urls || urls->empty())
        co_return;
    ::openWithDefaultApp(urls->front(), [bus = QPointer<UIBus>(&session->bus())](const QString& text) {
        // The callback holds the bus weakly: if it runs after the bus has gone, the message is
        // dropped.
        if (bus)
            bus->showProblemToast(text);
    });
}

// Once the session holds a password this is false, without a look at the nodes.
bool ArchiveActions::dragNeedsPassword(const NodeRefs& nodes) const {
    return !session_->password() && smallEncryptedFile(nodes);
}

// Gets the password by really extracting one small encrypted file into a throwaway folder. The
// extracted file does not matter; what counts is that the session then has a password, so that
// dragNeedsPassword lets the next drag through. The drag itself is not resumed, hence the request
// to drag again.
QCoro::Task<void> ArchiveActions::askPasswordForDrag(NodeRefs nodes) {
    const auto session = session_;
    const Node* file = smallEncryptedFile(nodes);
    if (!file)
        co_return;
    NodeRefs tried{nodeRef(nodes.front(), file)};
    const Node* parent = file->parent();
    const fs::path folder = makeWorkFolder(QStringLiteral("view"));
    auto extracting = session->extract(folder, std::move(tried),
                                       parent ? std::string(parent->path()) : std::string(),
                                       OverwriteMode::replace);
    const auto result = co_await std::move(extracting);
    // Done before the result is looked at, so that a failed or cancelled attempt leaves no folder
    // behind either.
    discardWorkFolder(folder);
    if (!result)
        co_return; // cancelled or reported by the session
    const QString again = nodes.size() == 1 ? quoted(QString::fromUtf8(nodes.front()->name()))
                                            : "the " + QString::number(nodes.size()) + " items";
    session->bus().showToast("Password accepted. Drag " + again + " again.", std::nullopt);
}

QCoro::Task<void> ArchiveActions::extract(ExtractTarget target, ExtractRequest request) {
    // Only locals after the first suspension: the window (with these actions) may close while it runs.
    const QPointer<AppModel> model = model_;
    const auto session = session_;
    if (!ensureWriteAccessOrAlert(session->bus(), request.dest, request.dest))
        co_return;
    auto extracting =
        session->extract(request.dest, std::move(target.nodes), std::move(target.base), request.overwrite);
    const auto result = co_await std::move(extracting);
    if (!result)
        co_return; // failed, cancelled or refused: the session has told the user
    // Once the window went (another archive opened over it), the user still hears how it ended, told
    // the same way, while the model that owns the bus lives.
    if (model)
        reportExtraction(session->bus(), *result, request.dest, request.reveal);
}

QCoro::Task<void> ArchiveActions::extractHere() {
    const QPointer<ArchiveActions> self(this);
    const auto session = session_;
    const fs::path folder = session->url().parent_path();
    if (!ensureWriteAccessOrAlert(session->bus(), folder, folder))
        co_return;
    const auto children = session->root()->children();
    // True only for an archive whose sole top item is a folder with a name still free beside the
    // archive. The test must come before the extraction, which creates that very folder.
    const bool singleFreeFolder = children.size() == 1 && children.front()->isDirectory() &&
                                  !existsOnDisk(folder / std::string(children.front()->name()));
    // For a "backup.zip" holding just the folder "photos", the contents land in "photos" beside
    // it. With several top items, a single file, or a "photos" already there, they go into a new
    // folder named after the archive, under a free name, so they never mix with the files around
    // it.
    const fs::path destination =
        singleFreeFolder ? folder : uniqueURL(folder / archiveBaseName(session->url()));
    // The archive's own top folder is made in a destination that exists already: the session looks
    // after new destinations only.
    std::optional<CreatedFolder> topFolder;
    if (singleFreeFolder)
        topFolder.emplace(folder / std::string(children.front()->name()));
    auto extracting = session->extract(destination, std::nullopt, "", OverwriteMode::keepBoth);
    const auto result = co_await std::move(extracting);
    // Comes before the test of `self`: the clean-up has to happen even when the window closed
    // during the extraction.
    if (topFolder)
        co_await topFolder->removeIfNothingExtracted(result);
    if (self && result)
        reportExtraction(session->bus(), *result, destination, false);
}

QCoro::Task<void> ArchiveActions::deleteNodes(NodeRefs nodes) {
    if (nodes.empty())
        co_return;
    // The session is given copies of the paths, so the request does not depend on the nodes
    // staying as they are.
    std::vector<std::string> paths;
    for (const NodeRef& node : nodes)
        paths.emplace_back(node->path());
    const auto session = session_;
    auto deleting = session->modify(QStringLiteral("Deleting"), std::move(paths), {}, {}, "", {});
    co_await std::move(deleting);
}

QCoro::Task<void> ArchiveActions::rename(NodeRef node) {
    const auto session = session_;
    const QString name = QString::fromUtf8(node->name());
    auto asking = session->bus().askText(QStringLiteral("Rename"), name, QStringLiteral("Rename"));
    const auto answer = co_await std::move(asking);
    // An unchanged name ends here before it is checked, so confirming the old name never brings up
    // an alert, even if acceptName would refuse it.
    if (!answer || *answer == name || !acceptName(session->bus(), *answer))
        co_return;
    // Only the last part of the path changes: "docs/a.txt" renamed to "b.txt" becomes
    // "docs/b.txt". A node without a parent gets the bare new name.
    const std::string parent = node->parent() ? std::string(node->parent()->path()) : std::string();
    const std::string newPath = childPath(parent, *answer);
    // Looked up after the answer, in the tree as it stands now, because the archive may have
    // changed while the question was open.
    if (session->root()->find(newPath)) {
        nameTaken(session->bus(), *answer);
        co_return;
    }
    // Maps the old path to the new one.
    std::map<std::string, std::string> renames{{std::string(node->path()), newPath}};
    auto renaming = session->modify(QStringLiteral("Renaming"), {}, std::move(renames), {}, "", {});
    co_await std::move(renaming);
}

QCoro::Task<void> ArchiveActions::newFolder(std::string folder) {
    const auto session = session_;
    auto asking = session->bus().askText(QStringLiteral("New Folder"), QStringLiteral("New Folder"),
                                         QStringLiteral("Create"));
    const auto answer = co_await std::move(asking);
    if (!answer || !acceptName(session->bus(), *answer))
        co_return;
    const std::string newPath = childPath(folder, *answer);
    // As in rename, the name is checked against the tree only once the user has answered.
    if (session->root()->find(newPath)) {
        nameTaken(session->bus(), *answer);
        co_return;
    }
    std::vector<std::string> newFolders{newPath};
    auto creating = session->modify(QStringLiteral("Creating folder"), {}, {}, {}, "", std::move(newFolders));
    co_await std::move(creating);
}

QCoro::Task<void> ArchiveActions::add(std::vector<fs::path> urls, std::string folder) {
    if (urls.empty())
        co_return;
    const auto session = session_;
    // Taken now because `urls` is moved into the session below, while the toast still needs the
    // number.
    const auto count = static_cast<qsizetype>(urls.size());
    auto adding = session->modify("Adding " + items(count), {}, {}, std::move(urls), std::move(folder), {});
    const bool added = co_await std::move(adding);
    if (added)
        session->bus().showToast("Added " + items(count), std::nullopt);
}

QCoro::Task<void> ArchiveActions::test() {
    const QPointer<ArchiveActions> self(this);
    const auto session = session_;
    const auto result = co_await session->test();
    // A fresh identifier for each run tells two sheets apart even when their results are equal.
    if (self && result)
        setTestSheet(TestSheet{QUuid::createUuid(), *result});
}

QCoro::Task<void> ArchiveActions::convert(CreateRequest request) {
    const QPointer<AppModel> model = model_;
    const auto session = session_;
    if (!ensureWriteAccessOrAlert(session->bus(), request.outURL, request.outURL.parent_path()))
        co_return;
    const auto result = co_await session->convert(request.outURL, request.spec);
    if (!result)
        co_return;
    // Name, size and path come from the result rather than the request, so the toast and the
    // archive opened below match what the session reports.
    session->bus().showToast("Saved " + Platform::fileNameText(result->url) + " (" +
                                 Platform::byteFormatter().string(result->outputBytes) + ")",
                             result->url);
    if (request.openAfter && model)
        model->open(result->url);
}
