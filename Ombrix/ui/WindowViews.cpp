// The archive window with its sheets, and the two application-level sheets.

#include "WindowViews.h"

#include "ArchiveSession.h"
#include "archive/MacArchiveView.h"
#include "sheets/ArchiveSheets.h"
#include "sheets/CreateArchiveView.h"
#include "sheets/ExtractView.h"

namespace fs = std::filesystem;

QWidget* makeArchiveView(AppModel& model, std::shared_ptr<ArchiveSession> session, QWidget* parent) {
    auto* view = new MacArchiveView(std::move(session), model, parent);
    // The sheets are attached last because they need the finished view and its actions; the
    // session itself has already been moved into the view.
    ArchiveSheets::attach(view, view->actions());
    return view;
}

QDialog* makeNewArchiveSheet(std::vector<fs::path> sources, CreateCompletion completion, QWidget* parent) {
    // Wrapping the sources in Create is what selects the sheet's create mode.
    return new CreateArchiveView(CreateArchiveView::Create{std::move(sources)}, std::move(completion),
                                 parent);
}

QDialog* makeExtractSheet(fs::path archive, ExtractCompletion completion, QWidget* parent) {
    // No value in second place: the sheet is for the whole archive.
    return new ExtractView(std::move(archive), std::nullopt, std::move(completion), parent);
}
