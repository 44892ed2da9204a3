#pragma once

#include <QWidget>

class AppModel;
class HomeDropZone;
class QLabel;
class QPushButton;
class RecentsPane;

// What the window shows while no archive is open: on the left a drop zone with the application's icon,
// "Drop Files Here", the buttons Open Archive…, New Archive… and Extract…, the formats and the credit
// line; on the right the recent archives. Files dropped on the zone go to AppModel::handleOpen. Holds no
// state of its own but the drop highlight. Main thread only.
class MacHomeView : public QWidget {
    Q_OBJECT
public:
    explicit MacHomeView(AppModel& model, QWidget* parent = nullptr);

    HomeDropZone* dropZone() const { return dropZone_; } // not owned (child)
    QLabel* iconLabel() const { return icon_; }          // not owned (child); nullptr without an icon
    QPushButton* openButton() const { return open_; }    // not owned (child)
    QPushButton* newArchiveButton() const { return newArchive_; } // not owned (child)
    QPushButton* extractButton() const { return extract_; }       // not owned (child)
    RecentsPane* recentsPane() const { return recents_; }         // not owned (child)

private:
    QWidget* makeActionButtons();

    AppModel& model_;         // not owned; outlives the window
    HomeDropZone* dropZone_;  // not owned (child)
    QLabel* icon_ = nullptr;  // not owned (child)
    QPushButton* open_;       // not owned (child)
    QPushButton* newArchive_; // not owned (child)
    QPushButton* extract_;    // not owned (child)
    RecentsPane* recents_;    // not owned (child)
};
