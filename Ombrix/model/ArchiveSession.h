#pragma once

#include "ArchiveTypes.h"
#include "NodeRef.h"
#include "OutFormat.h"
#include "Rewrite.h"
#include "UIBus.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUuid>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// One open archive: its file, the name shown for it, the password that opened it, its listing and
// folder tree, and the state of loading. Runs every engine operation on the archive for the user
// through the bus: the overlay with progress and Cancel, password prompts, alerts. Results go back to
// the caller, which reports them.
//
// Main thread only. Always held by std::shared_ptr (create): every running operation holds its session,
// so a session closed or dropped while it works stays alive until the work has ended. close() cancels
// that work and makes the session discard late results.
//
// Password rules: a load prompt is marked wrong exactly when the session already holds a password; a
// password typed at a load prompt or at the edit check (editSpec) is stored at once, even before it has
// been tried. A password typed at the prompt of an extraction, test, conversion or edit is stored only
// when that operation then succeeds and an encrypted entry's data checked out with it (a test in which
// every encrypted entry failed, or an extraction of unencrypted entries only, proves nothing). A
// password that no operation has proved yet and that makes an entry's data fail its check (a wrong
// ZipCrypto password can pass the format's one-byte test), or every encrypted entry's in a test, is
// taken for wrong: forgotten, and asked for again as incorrect; given again, the data is damaged and
// the error (or the test's result) is shown. Passwords stay in memory, never stored anywhere.
//
// Calling from a coroutine: never pass a braced aggregate temporary among the arguments of a co_await
// expression (`co_await f(Foo{a, b})`): GCC 12 destroys it twice. Build it as a named local first and
// pass that. Plain by-value temporaries (`co_await f(dir / "out", QString("x"))`) are fine.
//
// Operations that fail report it themselves: cancellation (overlay or prompt) is silent, every other
// error becomes the alert "Error" with the error's description (file errors in plain words, with the
// path); they then return none (false for modify).
class ArchiveSession : public QObject, public std::enable_shared_from_this<ArchiveSession> {
    Q_OBJECT
public:
    // A session for `url` (for a multi-part set, its first part) shown as `displayName`, or as the file
    // name when none is given. Starts security-scoped access to `url` (kept in `scoped`) and stops it
    // when the session ends. Nothing is loaded yet: listing none, root an empty folder, revision 0.
    static std::shared_ptr<ArchiveSession> create(std::filesystem::path url,
                                                  std::optional<QString> displayName, UIBus& bus);
    ~ArchiveSession() override;

    const QUuid& id() const { return id_; }
    const std::filesystem::path& url() const { return url_; }
    const QString& displayName() const { return displayName_; }
    UIBus& bus() const { return *bus_; }
    // The password that last opened the archive or was last given for it.
    const std::optional<std::string>& password() const { return password_; }
    bool scoped() const { return scoped_; }

    // Published fields; each change emits its signal.
    // The last successful listing; nullptr until the first one. Never changed once published. Its items
    // are not kept (the tree holds them): its counts tell how many there are.
    const std::shared_ptr<const ArchiveListing>& listing() const { return listing_; }
    // The root of the tree built from `listing` (an empty folder before the first listing). Hold a
    // node with nodeRef(root(), node) to keep its tree alive across a reload.
    const std::shared_ptr<const Node>& root() const { return root_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& loadError() const { return loadError_; }
    bool needsPassword() const { return needsPassword_; }
    // Raised by one after every successful load; published after `listing` and `root`.
    int revision() const { return revision_; }
    // Whether the archive is a set of several parts (set with `listing`, before its signal); such a set
    // is read as one archive but never rewritten.
    bool isMultiPart() const { return multiPart_; }
    // Whether the archive file is one its user may not write (ArchiveEngine::isWriteProtected), as
    // found by the latest successful load (set with `listing`, before its signal): it is then never
    // rewritten. A load after the file's permissions changed finds it again.
    bool isReadOnlyFile() const { return readOnlyFile_; }
    // Whether no load has been started yet: no listing, none running, none stopped for a password and
    // none failed. A window loads such a session once; later loads come from Try Again or an edit.
    bool neverLoaded() const { return !listing_ && !isLoading_ && !needsPassword_ && !loadError_; }
    // Whether an operation of this archive runs behind the overlay (an extraction, preview, test,
    // conversion or the rewrite of an edit), from its start until its result is back, password prompts
    // between attempts included. Closing the archive then would silently cancel it.
    bool isBusy() const { return busy_ > 0; }
    // Whether an edit (modify) is under way: from its start, the edit check included, until the
    // rewritten archive has been listed again.
    bool isEditing() const { return editing_ > 0; }

    // Whether the archive can be edited in place: it is listed, its listing's format is exactly "zip",
    // "7z" or "tar", it is a single file (not a multi-part set) that its user may write (not
    // isReadOnlyFile), and it is not an archive opened from inside another one (lying in the temporary
    // root, where an edit would change only a throw-away copy).
    bool canEdit() const;
    // Whether the archive lies inside the application's temporary root (a plain path text prefix test).
    bool isInTempRoot() const;

    // Lists the archive in the background (listing and tree built off the main thread) and publishes
    // the outcome: listing, root, then revision on success; needsPassword and a password prompt when
    // the archive wants one (an answered prompt stores the answer and loads again; a cancelled one
    // leaves needsPassword true); loadError with the error's text otherwise. A failed or stopped load
    // keeps the previous listing and root. No overlay; only close() stops it.
    QCoro::Task<void> load();

    // Extracts the nodes (with everything below them; none: the whole archive) into `destination`,
    // removing `base` (the archive path of the folder whose contents land directly in the destination,
    // "" for the root) from the written paths. Title "Extracting <displayName>". The caller has obtained
    // write access. Entries that would replace the archive itself or a part of its set are skipped with
    // a warning. A destination folder the extraction created is removed again when nothing was
    // extracted into it. None when nothing was done or the failure was reported.
    QCoro::Task<std::optional<ExtractResult>> extract(std::filesystem::path destination,
                                                      std::optional<NodeRefs> nodes, std::string base,
                                                      OverwriteMode overwrite);

    // Extracts the nodes into a new work folder inside the temporary root (their first node's folder
    // as base, replacing) and returns the extracted items, in the order of the nodes, that exist inside
    // that folder. Nodes whose path holds a "." or ".." component are never turned into paths on disk.
    // None for an empty list (nothing created), a failed extraction, or when no item exists.
    QCoro::Task<std::optional<std::vector<std::filesystem::path>>> extractForPreview(NodeRefs nodes);

    // What a blocking extraction into a folder handed out.
    struct ExtractedItems {
        std::vector<std::filesystem::path> items;
        std::optional<QString> error; // why nothing was handed out (`items` is then empty)
    };

    // Blocking, for a worker thread: uses only its arguments (never a session) and tells the user
    // nothing. Extracts the entries `paths` of `archive` (each directly inside the archive folder
    // `base`, "" for the root, with everything below it) with `password` into `folder`, replacing, and
    // returns the items, in the order of `paths`, that then exist directly inside `folder` under the
    // entries' names. A failed extraction (a password the archive wants and was not given included)
    // or one stopped by `stop` hands out nothing and the error's text.
    static ExtractedItems extractEntriesInto(const std::filesystem::path& folder,
                                             const std::filesystem::path& archive,
                                             const std::optional<std::string>& password,
                                             const std::vector<std::string>& paths, const std::string& base,
                                             std::stop_token stop);

    // The integrity test, titled "Testing <displayName>". A test that found errors is a result.
    QCoro::Task<std::optional<TestResult>> test();

    // Writes the archive again as `output` in the format of `spec` (whose password belongs to the new
    // archive), titled "Converting to <format label>". Never replaces a file: the output lands at
    // `output` or the next free name, which the result's url gives. The session itself is unchanged.
    QCoro::Task<std::optional<WriteResult>> convert(std::filesystem::path output, WriterSpec spec);

    // The WriterSpec that rewrites this archive in its own format. Asks for the password first when the
    // listing has encrypted entries and the session holds none (none and no alert when cancelled).
    // Shows "Read-only format" for a format that cannot be rewritten, "Error" for a failed probe;
    // none then.
    QCoro::Task<std::optional<WriterSpec>> editSpec();

    // Rewrites the archive with the edits (operation titled `title`): `deletes` (archive paths),
    // `renames` (old path to new path), `adds` (files and folders on disk, added below the archive
    // folder `into`, "" for the root, junk files left out) and `newFolders` (archive paths of empty
    // folders). An archive reached through a symbolic link is edited at the link's real target. Only
    // one write at a time per archive file: a second one is refused with an alert. A session that
    // cannot be edited in place (see canEdit's temporary-root rule) is refused with an alert, and so is a
    // read-only file (isReadOnlyFile: "Read-only file", before any overlay). True when
    // the archive was rewritten; every open session of the same file has then been reloaded (this one
    // to completion before returning).
    QCoro::Task<bool> modify(QString title, std::vector<std::string> deletes,
                             std::map<std::string, std::string> renames,
                             std::vector<std::filesystem::path> adds, std::string into,
                             std::vector<std::string> newFolders);

    // Makes the session the owner of its archive file, a copy made for it alone (an archive opened from
    // inside another one) in the work folder `folder`: close() removes that folder.
    void ownCopyIn(std::filesystem::path folder);

    // Ends the session's work: cancels its running operations and its listing, and makes every pending
    // operation discard its result (they return none or false, load publishes nothing). Nothing runs on
    // the session afterwards. Removes the copy the session owns, off the main thread. Called when the
    // session is closed; safe to call more than once.
    void close();
    bool isClosed() const { return closed_; }

signals:
    void listingChanged();
    void rootChanged();
    void isLoadingChanged();
    void loadErrorChanged();
    void needsPasswordChanged();
    void revisionChanged();
    void busyChanged();
    void editingChanged();

private:
    // An engine call behind the overlay, given the attempt's password, the progress callback and the
    // stop token; it captures everything it uses by value.
    template <typename T>
    using EngineCall = std::function<T(const std::optional<std::string>& password,
                                       const ProgressHandler& progress, std::stop_token stop)>;

    // What an operation's result proves of the password it ran with: an encrypted entry's data checked
    // out with it; no encrypted entry was read; or every encrypted entry read failed its data check.
    enum class PasswordProof { checkedOut, untried, failedEverywhere };
    template <typename T> using ProofOf = std::function<PasswordProof(const T&)>;

    ArchiveSession(std::filesystem::path url, std::optional<QString> displayName, UIBus& bus);

    // Counts one running piece of work in `count` for as long as it lives; `changed` is emitted when
    // the count leaves or returns to zero.
    class Span {
    public:
        Span(ArchiveSession& session, int ArchiveSession::*count, void (ArchiveSession::*changed)());
        Span(const Span&) = delete;
        Span& operator=(const Span&) = delete;
        ~Span();

    private:
        ArchiveSession& session_;
        int ArchiveSession::*count_;
        void (ArchiveSession::*changed_)();
    };

    // Asks the user for the archive's password (`wrong`: the last one was refused). None when the
    // prompt was cancelled, answered empty, or taken away because the session closed meanwhile. The
    // caller keeps the session alive across it.
    QCoro::Task<std::optional<std::string>> askForPassword(bool wrong);
    // Runs `call` behind the overlay titled `title`, asking for the password again while the archive
    // refuses it. `proof` tells what a result proves of the password (none: every result proves it
    // right). A password is kept only when an encrypted entry checked out with it; one with which every
    // encrypted entry failed is taken for wrong, as a data failure is (see the password rules above).
    // None when cancelled or reported.
    template <typename T>
    QCoro::Task<std::optional<T>> runWithPasswordRetry(QString title, EngineCall<T> call,
                                                       ProofOf<T> proof = {});
    // Whether a password that no operation has succeeded with and that has not been given again after
    // failing (`doubted`) may be taken for wrong when an entry's data fails with it.
    bool isOpenToDoubt(const std::optional<std::string>& attempt,
                       const std::optional<std::string>& doubted) const;
    // The rewrite of an edit, to the archive's real file, holding its write lock.
    QCoro::Task<bool> rewriteInPlace(QString title, WriterSpec spec, ArchiveEngine::RewriteEdits edits);
    // Starts a new load of every other open session of the archive at `realPath`.
    void reloadOtherSessionsOf(const std::filesystem::path& realPath);

    // Every session alive in the process, in creation order (not owned).
    static std::vector<ArchiveSession*>& openSessions();

    void setIsLoading(bool loading);
    void setLoadError(std::optional<QString> error);
    void setNeedsPassword(bool needs);

    QUuid id_;
    std::filesystem::path url_;
    QString displayName_;
    UIBus* bus_; // not owned: the application model's bus outlives every session
    std::optional<std::string> password_;
    std::optional<std::string> confirmedPassword_; // the last password an operation succeeded with
    bool scoped_ = false;
    std::shared_ptr<const ArchiveListing> listing_;
    std::shared_ptr<const Node> root_;
    bool isLoading_ = false;
    std::optional<QString> loadError_;
    bool needsPassword_ = false;
    int revision_ = 0;
    bool multiPart_ = false;
    bool readOnlyFile_ = false;
    int busy_ = 0;             // operations running behind the overlay
    int editing_ = 0;          // edits under way
    std::stop_source closing_; // requested by close(); every operation's work watches it
    bool closed_ = false;
    std::optional<std::filesystem::path> copyFolder_; // the work folder of the copy it owns
    int loadPass_ = 0; // the latest load pass; the result of an older pass is dropped
};
