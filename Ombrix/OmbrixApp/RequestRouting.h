#pragma once

#include "ExternalRequest.h"

class FinderServices;

// Acts on a request from outside, the application's own or one handed over by a later start, with the
// files that withExistingFilesOnly keeps. An open event brings the application to the front and hands
// all its files to AppModel::handleOpen as one list, as a drop on the home window does; a service request
// goes to `services`. Main thread only.
void routeRequest(const ExternalRequest& request, FinderServices& services);
