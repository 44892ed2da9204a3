#pragma once

#include <QWidget>

class ArchiveBrowser;
class QLabel;
class QProgressBar;

// The bar below the archive table: "Encrypted" for an archive with encrypted entries, the counts and
// sizes of the archive or of the selection, the archive's format, why it cannot be edited ("Read-only
// format", "Read-only file") and the busy state of a drag being prepared. Empty (but keeping its height)
// while there is no listing.
class ArchiveStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit ArchiveStatusBar(ArchiveBrowser& browser, QWidget* parent = nullptr);

    // Shows `text` with a busy indicator in place of the counts; an empty text ends the busy state.
    void setBusy(const QString& text);

    QLabel* countsLabel() const { return counts_; }        // not owned (child)
    QLabel* formatLabel() const { return format_; }        // not owned (child)
    QLabel* readOnlyLabel() const { return readOnly_; }    // not owned (child)
    QWidget* encryptedBadge() const { return encrypted_; } // not owned (child)

private:
    void update();

    ArchiveBrowser& browser_;
    QWidget* encrypted_;
    QLabel* counts_;
    QProgressBar* busy_;
    QLabel* busyText_;
    QLabel* format_;
    QLabel* readOnly_;
};
