#include "RequestRouting.h"

#include "AppModel.h"
#include "ApplicationFront.h"
#include "FinderServices.h"

void routeRequest(const ExternalRequest& request, FinderServices& services) {
    ExternalRequest accepted = withExistingFilesOnly(request);
    switch (accepted.kind) {
    case ExternalRequest::Kind::openFiles:
        bringApplicationToFront();
        if (AppModel* model = AppModel::shared()) {
            for (const auto& file : accepted.files)
                model->handleOpen({file});
        }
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
