/*
 * Passes the files picked in a panel to the model, unless the pick is empty.
 */
#include "home/NewArchiveCommand.h"

#include "AppModel.h"
#include "FilePanels.h"

#include <QObject>

void chooseFilesToCompress(AppModel& model) {
    auto sources = pickFiles(QObject::tr("Choose files and folders to compress"), false, true);
    if (!sources.empty())
        model.setPendingCreate(std::move(sources));
}
