#pragma once

#include "ArchiveSession.h"
#include "CreateRequest.h"
#include "ExtractRequest.h"
#include "Recents.h"
#include "UIBus.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

// The one application-wide state object: the request bus, the recents, the stack of open archives and
// the two requests that make the root view present a sheet. Its flows are started by the home window,
// the menus, the root view's sheets and the file-manager services. Main thread only. None of its flows
// throws: every failure ends in an alert on the bus, or in silence where the user cancelled.
class AppModel : public QObject {
    Q_OBJECT
public:
    // The one model: a fresh bus, the recents under "recents.v1" loaded from the settings, no sessions,
    // no pending sheet. Becomes `shared`.
    explicit AppModel(QObject* parent = nullptr);
    ~AppModel() override;

    // The process-wide weak reference to the model; null until a model exists and after it has gone.
    static AppModel* shared();

    UIBus& bus() { return bus_; }
    Recents& recents() { return recents_; }

    // Published fields; each change emits its signal.
    // The open archives, oldest first; the window shows the last one, the home window when empty.
    const QList<std::shared_ptr<ArchiveSession>>& macSessions() const { return macSessions_; }
    // The archive the window shows: the last one opened; null when none is open.
    std::shared_ptr<ArchiveSession> shownSession() const {
        return macSessions_.isEmpty() ? nullptr : macSessions_.last();
    }
    // Sources waiting for the New Archive sheet (an empty list counts as set); the root view clears it.
    const std::optional<std::vector<std::filesystem::path>>& pendingCreate() const { return pendingCreate_; }
    // Clearing it shows the next New Archive sheet waiting in requestCreate, from the event loop.
    void setPendingCreate(std::optional<std::vector<std::filesystem::path>> sources);
    // Asks for the New Archive sheet for `sources`: at once when none is asked for, otherwise after the
    // sheets asked for before it have closed, one at a time. A request from outside (the compress
    // service, files handed over by a later start) so never pushes away the sheet the user fills in.
    void requestCreate(std::vector<std::filesystem::path> sources);
    // An archive waiting for the Extract sheet; the root view clears it.
    const std::optional<std::filesystem::path>& pendingExtract() const { return pendingExtract_; }
    void setPendingExtract(std::optional<std::filesystem::path> archive);

    // Records `url` in the recents (archives in the temporary root excepted) and pushes a new session
    // for it, shown as `displayName` (the file name when none). Opening a file twice gives two sessions.
    // Takes its own copy of `url`: a caller may pass a path that lives in the recents, which this reorders.
    void open(std::filesystem::path url, std::optional<QString> displayName = std::nullopt);

    // Opens `copy`, an archive extracted from another one into a work folder of its own, as open does;
    // its session owns that folder and removes it when closed.
    void openCopy(std::filesystem::path copy, QString displayName);

    // Removes the last session, when there is one, and closes it (its running work is cancelled).
    void closeSession();

    // Writes a new archive from `sources` (files and folders, never empty) as the request says, split
    // into parts when it asks for a part size, titled "Creating <name>". Never replaces a file: when
    // the request's name (or, when splitting, any of its part names "NAME.NNN") is taken by the time
    // the archive is moved into place, the next free name is used. A failed or cancelled creation
    // leaves nothing behind: no part and no unsplit archive. Then the toast "Created …", and the new
    // archive opens when the request says so. A refused write access shows an alert naming the folder.
    QCoro::Task<void> create(std::vector<std::filesystem::path> sources, CreateRequest request);

    // Extracts the whole archive `url` to the request's destination through a session of its own (not
    // shown, not in the recents), once archiveToExtract finds its parts all there, then the toast
    // "Extracted N files to <folder>", or the alert "Extracted with warnings" when entries were refused;
    // reveals the destination when asked.
    QCoro::Task<void> extract(std::filesystem::path url, ExtractRequest request);

    // "Open Archive…": an open panel for one file; the chosen file is opened.
    void showOpenPanel();
    // "Extract Archive…": an open panel for one file; the chosen file (the first part of its set, see
    // archiveToExtract) becomes pendingExtract.
    void showExtractPanel();

    // Open routing (OpenRouting.cpp) and the file manager's Extract Here (ExtractHere.cpp).
    // What opened or dropped files mean: a multi-part set (or one part of it) opens as its first part,
    // one openable archive opens, anything else goes to the New Archive sheet. Only local files count.
    // A pipe, socket or device is left out with the alert "Can’t Open" (notRegularFileText), unopened.
    void handleOpen(const std::vector<std::filesystem::path>& urls);
    // The part to start from when every file is a part of one and the same set: the first one named
    // as a first part, else the first by plain name order; none otherwise. `urls` is not empty.
    static std::optional<std::filesystem::path> detectMultiPart(const std::vector<std::filesystem::path>& urls);
    // The first part of the set of `part` to open, or none after the alert "First Part Missing" (the
    // set on disk does not begin with a first part) or "Missing Parts" (one file selected, no siblings;
    // it names the part that is missing first, "x.zip.002 wasn’t found. Put all parts …").
    // A selection of several parts with a gap between them also gets "Missing Parts".
    std::optional<std::filesystem::path> resolveMultiPart(const std::filesystem::path& part, size_t selectedCount);
    // The archive to extract for `archive`, one of the `selected` files: itself when its name is no part
    // name, else the first part of its set as resolveMultiPart finds it (the selected files of the same
    // set counted), or none after resolveMultiPart's alert. Extraction then never reads a set with parts
    // missing as if it were damaged.
    std::optional<std::filesystem::path> archiveToExtract(const std::filesystem::path& archive,
                                                          const std::vector<std::filesystem::path>& selected);
    // Extracts each archive (a set once, from its first part, once archiveToExtract finds its parts all
    // there) next to itself: a single top item is moved beside it, several go into a folder named after
    // the archive, both under a free name. Then the toast "Extracted …"
    // and the results shown in the file manager. Stops before the next archive once the application
    // quits.
    QCoro::Task<void> extractHere(std::vector<std::filesystem::path> urls);

signals:
    void macSessionsChanged();
    void pendingCreateChanged();
    void pendingExtractChanged();

private:
    void showNextCreate();

    UIBus bus_;
    Recents recents_;
    QList<std::shared_ptr<ArchiveSession>> macSessions_;
    std::optional<std::vector<std::filesystem::path>> pendingCreate_;
    std::deque<std::vector<std::filesystem::path>> waitingCreates_; // asked while a sheet was asked for
    std::optional<std::filesystem::path> pendingExtract_;
};
