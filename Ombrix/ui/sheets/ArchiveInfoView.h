#pragma once

#include "ArchiveTypes.h"

#include <QDialog>
#include <QHash>
#include <QSize>

#include <filesystem>
#include <functional>
#include <optional>

class ArchiveSession;
class FormSection;
class QLabel;
class QPushButton;

// The Info sheet of an open archive: its name, icon and format, what it holds (files, folders,
// original and archive size, ratio) and its properties (encrypted, editable, modified, the
// application, the folder it lies in). The sums over the listing and the file's attributes are
// gathered once, on the thread pool, when the sheet is made; the rows appear when they are ready. A
// session without a listing shows an empty form. The "Done" button (Return, Escape and the window's
// close button too) calls `dismiss`; the presenter closes it. Main thread only.
class ArchiveInfoView : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize initialSize{440, 480};

    // What the sheet shows, gathered from a listing and the archive file.
    struct Facts {
        int64_t files = 0;
        int64_t folders = 0;
        int64_t originalSize = 0; // the sizes of the entries that are not directories
        int64_t archiveSize = 0;
        QString formatName; // formatDisplayName of the format and filters
        bool encrypted = false;
        bool editable = false;        // the listing's format is exactly "zip", "7z" or "tar"
        bool readOnlyFile = false;    // the archive file is one its user may not write
        std::optional<Date> modified; // none when the file's attributes cannot be read
    };
    // Reads the archive file's modification time (on the disk); `readOnlyFile` is the session's finding
    // (ArchiveSession::isReadOnlyFile). Safe on any thread.
    static Facts gather(const ArchiveListing& listing, const std::filesystem::path& archive,
                        bool readOnlyFile = false);

    ArchiveInfoView(const ArchiveSession& session, std::function<void()> dismiss, QWidget* parent = nullptr);

    // Whether the rows are filled in (or the form stays empty for want of a listing).
    bool isReady() const { return ready_; }
    // The value shown beside `label` ("Files", "Modified", …); none when that row is not shown.
    std::optional<QString> value(const QString& label) const;

    QLabel* nameLabel() const { return name_; }
    QLabel* formatLabel() const { return format_; }
    QPushButton* doneButton() const { return done_; }

signals:
    void ready();

public slots:
    void reject() override;

private:
    void showFacts(const Facts& facts);
    void addRow(FormSection* section, const QString& label, const QString& value);

    std::function<void()> dismiss_;
    QString displayName_;
    std::filesystem::path url_;
    bool ready_ = false;
    QHash<QString, QString> values_; // the rows shown, by label
    // Every widget below is a child of the sheet (not owned here).
    QWidget* form_;
    QLabel* name_ = nullptr;
    QLabel* format_ = nullptr;
    QPushButton* done_;
};
