// The archive window is a stand-in until it exists; the sheets are the real ones.

#include "WindowViews.h"

#include "ArchiveSession.h"
#include "CreateArchiveView.h"
#include "ExtractView.h"
#include "Placeholder.h"

#include <QTimer>

namespace fs = std::filesystem;

QWidget* makeArchiveView(AppModel&, std::shared_ptr<ArchiveSession> session, QWidget* parent) {
    auto* view = new Placeholder(QStringLiteral("doc.zipper"), session->displayName(), std::nullopt,
                                 std::nullopt, parent);
    view->setWindowTitle(session->displayName());
    QTimer::singleShot(0, view, [session] {
        if (!session->listing())
            session->load();
    });
    return view;
}

QDialog* makeNewArchiveSheet(std::vector<fs::path> sources, CreateCompletion completion, QWidget* parent) {
    return new CreateArchiveView(CreateArchiveView::Create{std::move(sources)}, std::move(completion),
                                 parent);
}

QDialog* makeExtractSheet(fs::path archive, ExtractCompletion completion, QWidget* parent) {
    return new ExtractView(std::move(archive), std::nullopt, std::move(completion), parent);
}
