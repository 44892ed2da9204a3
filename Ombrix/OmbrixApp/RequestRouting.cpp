#include "RequestRouting.h"

#include "AppModel.h"
#include "ApplicationFront.h"
#include "FinderServices.h"

void routeRequest(const ExternalRequest& request, FinderServices& services) {
    ExternalRequest accepted = withExistingFilesOnly(request);
    switch (accepted.kind) {
    case ExternalRequest::Kind::openFiles:
        bringApplicationToFront();
        // One list, as a drop hands it over: several parts of one set open that set once, and several
        // files together go to one New Archive sheet.
        if (AppModel* model = AppModel::shared())
            model->handleOpen(accepted.files);
        return;
    case ExternalRequest::Kind::compressFiles:
        services.compressFiles(std::move(accepted.files));
        return;
    case ExternalRequest::Kind::extractHere:
        services.extractHere(std::move(accepted.files));
        return;
    case ExternalRequest::Kind::openArchive:
        services.openArchive(std::move(accepted.files));
        return;
    }
}
