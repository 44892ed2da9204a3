#pragma once

// The views that the root view puts into the window: the archive window of an open archive and the
// two application-level sheets. Each is made by one function here, so that the root view never
// depends on how they are built.

#include "CreateRequest.h"
#include "ExtractRequest.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppModel;
class ArchiveSession;
class QDialog;
class QWidget;

// The archive window for `session`, made fresh whenever the shown session changes (root folder, no
// selection, default order, empty search). Its windowTitle becomes the window's title.
QWidget* makeArchiveView(AppModel& model, std::shared_ptr<ArchiveSession> session, QWidget* parent);

// A sheet's one completion: the request to carry out, or none when the user cancelled. A sheet calls
// it at most once and never closes itself: its presenter closes it.
using CreateCompletion = std::function<void(std::optional<CreateRequest>)>;
using ExtractCompletion = std::function<void(std::optional<ExtractRequest>)>;

// The New Archive sheet for `sources` (the sheet in create mode), not yet shown.
QDialog* makeNewArchiveSheet(std::vector<std::filesystem::path> sources, CreateCompletion completion,
                             QWidget* parent);

// The Extract sheet for the whole archive `archive`, not yet shown.
QDialog* makeExtractSheet(std::filesystem::path archive, ExtractCompletion completion, QWidget* parent);
