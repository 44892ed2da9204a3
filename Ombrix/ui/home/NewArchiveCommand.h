#pragma once

class AppModel;

// "New Archive…": asks for files and folders to compress (several allowed) and, when at least one was
// chosen, makes them the sources of the New Archive sheet (AppModel::pendingCreate). A cancelled panel
// changes nothing. The panel is modal.
void chooseFilesToCompress(AppModel& model);
