// The operations of a session that run behind the overlay: extraction, preview, test, conversion and
// editing, each with the password-retry rule.
#include "ArchiveSession.h"

#include "ArchiveError.h"
#include "ArchiveWriteLock.h"
#include "BackgroundWork.h"
#include "CreatedFolder.h"
#include "ErrorText.h"
#include "Extract.h"
#include "FileIdentity.h"
#include "FormatProbe.h"
#include "IntegrityTest.h"
#include "ItemsOnDisk.h"
#include "PlaceWithoutReplacing.h"
#include "SecurityScopeAccess.h"
#include "TempRoot.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Whether an archive path holds a "." or ".." component: such a path names no place of its own
// inside a folder and is never turned into a path on disk.
bool hasDotComponent(std::string_view path) {
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view component = path.substr(0, slash);
        if (component == "." || component == "..")
            return true;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return false;
}

// The settings that write `archive` again, for a rewrite that reads it with `password`. `probed` was
// probed before the edit, with the password given then; when the reading takes another one (the right
// answer after a mistyped one), the settings are probed again with it, so that the archive is never
// encrypted anew with a password that did not open it.
WriterSpec writeSpecFor(const fs::path& archive, const WriterSpec& probed,
                        const std::optional<std::string>& password) {
    if (password == probed.password)
        return probed;
    std::optional<WriterSpec> spec = ArchiveEngine::rewriteSpec(archive, password);
    if (!spec)
        throw ArchiveError::failed("The archive can no longer be modified.");
    return *spec;
}

std::vector<std::string> pathsOf(const NodeRefs& nodes) {
    std::vector<std::string> paths;
    paths.reserve(nodes.size());
    for (const NodeRef& node : nodes)
        paths.emplace_back(node->path());
    return paths;
}

} // namespace

template <typename T>
QCoro::Task<std::optional<T>> ArchiveSession::runWithPasswordRetry(QString title, EngineCall<T> call,
                                                                   ProofOf<T> proof) {
    const auto self = shared_from_this(); // alive across every suspension below
    const Span busy(*this, &ArchiveSession::busy_, &ArchiveSession::busyChanged);
    std::optional<std::string> attempt = password_;
    bool retried = false;
    std::optional<std::string> doubted; // a password that gave garbage once; again, the data is damaged
    while (!closed_) {
        OperationWork<T> work = [call, attempt, closing = closing_.get_token()](
                                    std::stop_token stop, const ProgressHandler& progress) {
            const EitherStop either(stop, closing);
            return call(attempt, progress, either.token());
        };
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(co_await bus_->runThrowing<T>(title, std::move(work)));
        } catch (...) {
            error = std::current_exception();
        }
        if (closed_)
            co_return std::nullopt;
        std::optional<bool> wrong;
        if (value) {
            const PasswordProof proved = proof ? proof(*value) : PasswordProof::checkedOut;
            if (proved != PasswordProof::failedEverywhere || !isOpenToDoubt(attempt, doubted)) {
                if (attempt && proved == PasswordProof::checkedOut)
                    password_ = confirmedPassword_ = attempt;
                co_return value;
            }
        } else {
            wrong = passwordRequiredFlag(error);
        }
        // A result that comes this far is one whose encrypted entries all failed their data check.
        if (!wrong && isOpenToDoubt(attempt, doubted) && (value || isDataCheckFailure(error))) {
            // The password slipped past the format's check but has never opened an entry: it is wrong
            // after all, and is forgotten so that no later operation starts with it.
            doubted = attempt;
            if (password_ == attempt)
                password_.reset();
            wrong = true;
        }
        if (wrong) {
            std::optional<std::string> answer =
                co_await askForPassword(*wrong || retried || attempt.has_value());
            if (!answer)
                co_return std::nullopt;
            attempt = std::move(answer);
            retried = true;
            continue;
        }
        if (!isCancellation(error))
            alertError(*bus_, error);
        co_return std::nullopt;
    }
    co_return std::nullopt;
}

bool ArchiveSession::isOpenToDoubt(const std::optional<std::string>& attempt,
                                   const std::optional<std::string>& doubted) const {
    return attempt && attempt != confirmedPassword_ && attempt != doubted;
}

QCoro::Task<std::optional<ExtractResult>> ArchiveSession::extract(fs::path destination,
                                                                  std::optional<NodeRefs> nodes,
                                                                  std::string base, OverwriteMode overwrite) {
    const auto self = shared_from_this();
    const CreatedFolder created(destination);
    std::optional<std::vector<std::string>> paths;
    if (nodes)
        paths = pathsOf(*nodes);
    EngineCall<ExtractResult> call = [url = url_, destination = std::move(destination),
                                      paths = std::move(paths), base = std::move(base),
                                      overwrite](const std::optional<std::string>& password,
                                                 const ProgressHandler& progress, std::stop_token stop) {
        return ArchiveEngine::extract(url, destination, password, paths, base, overwrite, progress, stop);
    };
    // Only an extraction that reads an encrypted entry proves its password (a session never listed
    // cannot tell, and counts any success).
    const bool readsEncrypted =
        nodes ? std::ranges::any_of(*nodes, [](const NodeRef& node) { return node->isEncrypted(); })
              : !listing_ || listing_->hasEncrypted;
    ProofOf<ExtractResult> proof = [readsEncrypted](const ExtractResult&) {
        return readsEncrypted ? PasswordProof::checkedOut : PasswordProof::untried;
    };
    auto extracting =
        runWithPasswordRetry<ExtractResult>("Extracting " + displayName_, std::move(call), std::move(proof));
    std::optional<ExtractResult> result = co_await std::move(extracting);
    co_await created.removeIfNothingExtracted(result);
    co_return result;
}

QCoro::Task<std::optional<std::vector<fs::path>>> ArchiveSession::extractForPreview(NodeRefs nodes) {
    const auto self = shared_from_this();
    if (nodes.empty())
        co_return std::nullopt;
    const fs::path folder = makeWorkFolder(QStringLiteral("view"));
    const Node* parent = nodes.front()->parent();
    std::string base = parent ? std::string(parent->path()) : std::string();
    std::erase_if(nodes,
                  [](const NodeRef& node) { return node->name().empty() || hasDotComponent(node->path()); });
    if (nodes.empty())
        co_return std::nullopt;
    auto extracting = extract(folder, nodes, std::move(base), OverwriteMode::replace);
    const auto result = co_await std::move(extracting);
    if (!result)
        co_return std::nullopt;
    std::vector<std::string> names;
    names.reserve(nodes.size());
    for (const NodeRef& node : nodes)
        names.emplace_back(node->name());
    std::vector<fs::path> items = itemsPresentIn(folder, names);
    if (items.empty())
        co_return std::nullopt;
    co_return items;
}

QCoro::Task<std::optional<TestResult>> ArchiveSession::test() {
    return runWithPasswordRetry<TestResult>(
        "Testing " + displayName_,
        [url = url_](const std::optional<std::string>& password, const ProgressHandler& progress,
                     std::stop_token stop) { return ArchiveEngine::test(url, password, progress, stop); },
        [](const TestResult& result) {
            if (result.encryptedFiles > 0)
                return PasswordProof::checkedOut;
            return result.encryptedFailures > 0 ? PasswordProof::failedEverywhere : PasswordProof::untried;
        });
}

QCoro::Task<std::optional<WriteResult>> ArchiveSession::convert(fs::path output, WriterSpec spec) {
    const QString title = "Converting to " + QString::fromUtf8(label(spec.format));
    return runWithPasswordRetry<WriteResult>(
        title, [url = url_, output = std::move(output),
                spec = std::move(spec)](const std::optional<std::string>& password,
                                        const ProgressHandler& progress, std::stop_token stop) {
            // Like a new archive, a converted one never replaces a file that appeared under its name.
            return writeWithoutReplacing(output, false, [&](const fs::path& staged) {
                return ArchiveEngine::rewrite(url, staged, spec, password, {}, progress, stop);
            });
        });
}

QCoro::Task<bool> ArchiveSession::modify(QString title, std::vector<std::string> deletes,
                                         std::map<std::string, std::string> renames,
                                         std::vector<fs::path> adds, std::string into,
                                         std::vector<std::string> newFolders) {
    const auto self = shared_from_this();
    const Span editing(*this, &ArchiveSession::editing_, &ArchiveSession::editingChanged);
    if (closed_)
        co_return false;
    if (isInTempRoot()) {
        // The file is a copy extracted from another archive: an edit would never reach that archive.
        alert(*bus_, QStringLiteral("Can’t Edit"),
              quoted(displayName_) +
                  " was opened from inside another archive, so changes to it can’t be saved. "
                  "Extract it, then edit the copy.");
        co_return false;
    }
    if (readOnlyFile_) {
        alert(*bus_, QStringLiteral("Read-only file"),
              "You don’t have permission to change " + quoted(displayName_) +
                  ". It can be opened and extracted, but not modified.");
        co_return false;
    }
    const std::optional<WriterSpec> spec = co_await editSpec();
    if (!spec || closed_)
        co_return false;
    const Platform::SecurityScopeAccess access(adds);
    // A statement of its own, as the braced RewriteEdits may not stand in a co_await expression (see
    // ArchiveSession.h). An edit keeps how the entries it copies are compressed.
    auto rewriting = rewriteInPlace(std::move(title), *spec,
                                    ArchiveEngine::RewriteEdits{.deletes = std::move(deletes),
                                                                .renames = std::move(renames),
                                                                .adds = std::move(adds),
                                                                .addPrefix = std::move(into),
                                                                .newFolders = std::move(newFolders),
                                                                .excludeJunk = true,
                                                                .keepCompression = true});
    const bool rewritten = co_await std::move(rewriting);
    co_return rewritten;
}

QCoro::Task<bool> ArchiveSession::rewriteInPlace(QString title, WriterSpec spec,
                                                 ArchiveEngine::RewriteEdits edits) {
    const auto self = shared_from_this();
    // An archive opened through a link is edited at the link's target, so the link stays a link.
    const fs::path target = realArchivePath(url_);
    const std::optional<ArchiveWriteLock> lock = ArchiveWriteLock::acquire(target);
    if (!lock) {
        alert(*bus_, QStringLiteral("Error"),
              quoted(displayName_) +
                  " is being changed by another operation. Try again when it has finished.");
        co_return false;
    }
    // Set in the background when another program changed the archive while it was being rewritten.
    const auto changedMeanwhile = std::make_shared<std::atomic<bool>>(false);
    EngineCall<WriteResult> rewrite = [target, spec = std::move(spec), edits = std::move(edits),
                                       changedMeanwhile](const std::optional<std::string>& password,
                                                         const ProgressHandler& progress, std::stop_token stop) {
        try {
            return ArchiveEngine::rewrite(target, target, writeSpecFor(target, spec, password), password, edits,
                                          progress, stop);
        } catch (const ArchiveEngine::ArchiveChangedError&) {
            *changedMeanwhile = true;
            throw;
        }
    };
    const auto result = co_await runWithPasswordRetry<WriteResult>(std::move(title), std::move(rewrite));
    if (!result) {
        // Nothing was saved: the window shows the archive as the other program left it, beside the alert.
        if (*changedMeanwhile && !closed_) {
            reloadOtherSessionsOf(target);
            co_await load();
        }
        co_return false;
    }
    reloadOtherSessionsOf(target);
    co_await load();
    co_return true;
}
