#pragma once

#include <QString>
#include <QWidget>

#include <filesystem>

class ElidedLabel;
class FileIcon;

// One row of the recent archives: the archive's icon, its file name and under it its size and folder
// ("12 KB · ~/Desktop"), both cut in the middle when the row is too narrow. Text from the file system
// is shown as plain text.
class RecentRow : public QWidget {
    Q_OBJECT
public:
    explicit RecentRow(const std::filesystem::path& url, QWidget* parent = nullptr);

    const ElidedLabel* nameLabel() const { return name_; }         // not owned (child)
    const ElidedLabel* subtitleLabel() const { return subtitle_; } // not owned (child)

    // The size text and the folder text of `url`, joined by " · ". The size is the file's size as the
    // byte formatter writes it, "Unavailable" when it cannot be read (the file was moved or deleted).
    static QString subtitle(const std::filesystem::path& url);

    // The folder `folder` as the row names it: the Documents folder (and what lies below it) starts
    // with "Ombrix", the rest of the home folder with "~", anything else is the full path. Only whole
    // leading path components are replaced ("~/Documents2" stays itself).
    static QString folderText(const QString& folder, const QString& documents, const QString& home);

private:
    FileIcon* icon_;        // not owned (child)
    ElidedLabel* name_;     // not owned (child)
    ElidedLabel* subtitle_; // not owned (child)
};
