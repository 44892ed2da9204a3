#pragma once

#include "NodeRef.h"

#include <QFuture>
#include <QList>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// The entries of a drag out of the archive, extracted on the thread pool as soon as the drag starts:
// each group of entries that share a parent folder goes into a new work folder ("drag-…" in the
// temporary root), with that parent as the base, so every entry lands there under its own name. Only
// the values given here are used (never the window or the session), so several drags may run at once.
//
// An entry whose path holds a "." or ".." component is never turned into a path on disk, and only
// items that exist inside their work folder after the extraction are handed out. A failed or cancelled
// extraction hands out nothing (a password the archive wants and the drag does not have fails it) and
// removes its work folders. After a drop the copies stay for the drop target to read, until the
// program ends; a drag that ends without a drop discards them.
class DragExtraction : public QObject {
    Q_OBJECT
public:
    // Starts extracting `nodes` of `archive` with `password`.
    DragExtraction(std::filesystem::path archive, std::optional<std::string> password, const NodeRefs& nodes,
                   QObject* parent = nullptr);
    ~DragExtraction() override;

    // The display name of what is dragged: the entry's name, or "N Items".
    const QString& title() const { return title_; }
    // Whether the extraction has ended (and `finished` was emitted).
    bool isFinished() const { return finished_; }
    // Stops the extraction; it then finishes with nothing to hand out.
    void cancel();
    // The drag ended without a drop: stops the extraction and removes its copies on the thread pool,
    // at once or as soon as the extraction has ended.
    void discard();
    // Gives the extraction to the drag that carries its files, which owns it from then on: a drop
    // target may ask for the files after QDrag::exec returned, until the platform lets the drag go.
    // When the drag goes while a target is still waiting for the files, that target has given up
    // (drop targets wait only a few seconds for a drop's data): `targetGaveUp` is emitted. The
    // extraction then stops and goes with the drag, without `finished`.
    void attachTo(QObject* drag);

    // The extracted items, in the order of the nodes; waits for the extraction while the event loop
    // keeps turning (the window stays usable and can cancel it).
    QList<QUrl> waitForUrls();
    // Why nothing was handed out; empty after success or before the end.
    QString error() const;

signals:
    void finished();
    // The drag ended while a drop target was still waiting for the files.
    void targetGaveUp();

private:
    struct Outcome {
        QList<QUrl> urls;
        QString error;
        std::vector<std::filesystem::path> folders; // the work folders holding the copies
    };
    struct Group {
        std::string parent;             // archive path of the entries' folder, "" for the root
        std::vector<std::string> paths; // archive paths of the entries
    };
    static Outcome run(std::filesystem::path archive, std::optional<std::string> password,
                       std::vector<Group> groups, std::stop_token stop);

    QString title_;
    std::stop_source stop_;
    QFuture<Outcome> future_;
    bool finished_ = false;
    bool discarded_ = false;
    int waiting_ = 0; // drop targets waiting in waitForUrls
};

// The drag's data: "text/uri-list" of the extracted items, made when the drop target asks for it.
class DraggedEntriesMimeData : public QMimeData {
    Q_OBJECT
public:
    explicit DraggedEntriesMimeData(DragExtraction* extraction);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QPointer<DragExtraction> extraction_; // not owned: the window keeps it while the drag runs
};
