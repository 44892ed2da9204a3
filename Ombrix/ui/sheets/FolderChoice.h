#pragma once

#include <QString>
#include <QWidget>

#include <filesystem>

class ElidedLabel;
class QPushButton;

// `path` as the sheets show a folder: every occurrence of the user's home folder path replaced by "~".
QString abbreviatedFolderText(const std::filesystem::path& path);

// A sheet's folder choice: the folder's path (home as "~", one line, truncated in the middle, in the
// secondary colour) and a "Choose…" button that asks for another folder with a folder panel titled
// `panelTitle`, starting at the current folder. A chosen folder replaces it; a cancelled panel leaves it.
class FolderChoice : public QWidget {
    Q_OBJECT
public:
    FolderChoice(const QString& panelTitle, QWidget* parent = nullptr);

    const std::filesystem::path& folder() const { return folder_; }
    void setFolder(const std::filesystem::path& folder);

    ElidedLabel* pathLabel() const { return path_; }      // not owned (child)
    QPushButton* chooseButton() const { return choose_; } // not owned (child)

private:
    void choose();

    QString panelTitle_;
    std::filesystem::path folder_;
    ElidedLabel* path_;   // not owned (child)
    QPushButton* choose_; // not owned (child)
};
