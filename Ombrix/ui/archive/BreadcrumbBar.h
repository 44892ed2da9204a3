#pragma once

#include <QWidget>

class ArchiveBrowser;
class QAction;
class QHBoxLayout;

// The bar above the archive table: the enclosing-folder button, the archive's root button, then one
// button per component of the folder shown, each after a chevron. Rebuilt whenever the folder changes.
class BreadcrumbBar : public QWidget {
    Q_OBJECT
public:
    // `enclosingFolder` is the command that goes up one folder (not owned).
    BreadcrumbBar(ArchiveBrowser& browser, QAction* enclosingFolder, QWidget* parent = nullptr);

    // The titles of the buttons after the root button, in order (for tests and tools).
    QStringList componentTitles() const;

private:
    void rebuild();

    ArchiveBrowser& browser_;
    QHBoxLayout* components_; // not owned (child layout)
};
