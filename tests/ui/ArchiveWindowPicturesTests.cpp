// The archive window drawn in each of its states, checked for text that does not fit. With
// OMBRIX_SCREENSHOT_DIR set, every picture is also written there as a PNG to be looked at.

#include "ArchiveSessionFixture.h"
#include "UiTestSupport.h"
#include "archive/ArchiveBrowser.h"
#include "archive/ArchiveCommands.h"
#include "archive/ArchiveStatusBar.h"
#include "archive/ArchiveTableModel.h"
#include "archive/ArchiveTableView.h"
#include "archive/DragExtraction.h"
#include "archive/MacArchiveView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QVBoxLayout>

namespace {

namespace fs = std::filesystem;
using testloop::runUntil;
using testsupport::Entry;

// Writes `picture` as <name>.png into OMBRIX_SCREENSHOT_DIR when it is set; checks it is not empty.
void keep(const QPixmap& picture, const QString& name) {
    // The ASSERT leaves this helper alone; the calling test goes on to its next picture.
    ASSERT_FALSE(picture.isNull());
    // An unset variable gives an empty text, and then nothing is written. The folder has to exist
    // already, as saving a picture does not create it; "search" becomes archive-window-search.png.
    const QString folder = qEnvironmentVariable("OMBRIX_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(picture.save(folder + "/archive-window-" + name + ".png"));
    }
}

// Every label showing text in `root` is wide enough for its text.
void expectLabelsFit(const QWidget& root) {
    // The search goes through all levels of children. Labels hidden within `root` are left out,
    // and so are wrapping ones, whose text may be wider than the label because it continues on the
    // next line.
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&root) || label->text().isEmpty() || label->wordWrap())
            continue;
        // Compares the width in pixels with that of the text on one line in the label's own font.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
            << label->text().toStdString();
    }
}

class ArchiveWindowPicturesTest : public testing::Test {
protected:
    uitest::ArchiveFixture fixture;
    uitest::TestWindow window;

    // Puts a new view into the window's content, which owns it. A widget takes only one layout, so
    // the old one is deleted before the new one is made; on a null pointer the delete does
    // nothing. Deleting a layout leaves its widgets alone, so a test that shows a second view
    // deletes the first itself.
    MacArchiveView* show(std::shared_ptr<ArchiveSession> session) {
        auto* view = new MacArchiveView(std::move(session), fixture.model(), window.content());
        delete window.content()->layout();
        auto* layout = new QVBoxLayout(window.content());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        view->show();
        return view;
    }

    std::shared_ptr<ArchiveSession> sample() {
        // Seven rows at the top level, three of them folders known only through the paths of their
        // files. Random bytes hardly compress while repeated letters do so very well; a long name,
        // a link and an empty file are there too.
        std::vector<Entry> entries = {
            Entry::file("Documents/Quarterly report 2024 (final, reviewed by the whole team).pdf",
                        testsupport::randomBytes(180000)),
            Entry::file("Documents/notes.txt", std::string(40000, 'n')),
            Entry::file("Pictures/holiday/beach2.jpg", testsupport::randomBytes(90000)),
            Entry::file("Pictures/holiday/beach10.jpg", testsupport::randomBytes(120000)),
            Entry::file("Music/track.mp3", testsupport::randomBytes(300000)),
            Entry::file("README.md", std::string(2000, 'r')),
            Entry::file("archive.tar.gz", testsupport::randomBytes(5000)),
            Entry::symlink("latest", "Documents/notes.txt"),
            Entry::file("empty", ""),
        };
        return fixture.loaded(fixture.write("Project Files.zip", entries));
    }
};

TEST_F(ArchiveWindowPicturesTest, AFolderWithASelection) {
    MacArchiveView* view = show(sample());
    // Select without Clear adds to the selection, so rows 1 and 3 end up selected together and the
    // status bar counts 2.
    view->table()->selectionModel()->select(view->tableModel()->index(1, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->table()->selectionModel()->select(view->tableModel()->index(3, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_TRUE(view->statusBar()->countsLabel()->text().startsWith("2 of "));
    // Lets pending layout and paint work finish, so that widths are measured and pictures taken in
    // the final state.
    QApplication::processEvents();
    expectLabelsFit(*view);
    keep(window.window().grab(), "selection");

    view->browser().open("Pictures/holiday");
    QApplication::processEvents();
    expectLabelsFit(*view);
    keep(window.window().grab(), "subfolder");
}

TEST_F(ArchiveWindowPicturesTest, ASearch) {
    MacArchiveView* view = show(sample());
    // The letter occurs in names at different depths, such as latest at the top and beach2.jpg two
    // folders down.
    view->searchField()->setText(QStringLiteral("e"));
    QApplication::processEvents();
    expectLabelsFit(*view);
    keep(window.window().grab(), "search");
}

TEST_F(ArchiveWindowPicturesTest, TheContextMenus) {
    MacArchiveView* view = show(sample());
    // Turns paths into the node references that the commands take, each looked up from the root of
    // the view's session.
    const auto nodes = [&](std::vector<std::string_view> paths) {
        NodeRefs found;
        for (const auto path : paths)
            found.push_back(nodeRef(view->session()->root(), view->session()->root()->find(path)));
        return found;
    };
    // The cases are one file, one folder, several items, and no row at all.
    const std::vector<std::pair<QString, NodeRefs>> menus = {
        {"menu-file", nodes({"README.md"})},
        {"menu-folder", nodes({"Documents"})},
        {"menu-items", nodes({"README.md", "empty"})},
        {"menu-empty", {}},
    };
    for (const auto& [name, rows] : menus) {
        // A new menu for each case, so that no actions of the previous one remain in it.
        QMenu menu;
        view->commands().fillContextMenu(menu, rows);
        // The menu is never popped up, so it is given its size here before the picture is taken.
        menu.adjustSize();
        keep(menu.grab(), name);
    }
    keep(view->commands().moreMenu()->grab(), "menu-more");
}

TEST_F(ArchiveWindowPicturesTest, LoadingErrorDropAndBusyStates) {
    const fs::path broken = fixture.folder() / "broken.zip";
    testsupport::writeFile(broken, "not an archive at all");
    MacArchiveView* failed = show(fixture.session(broken));
    // Both conditions are needed: a view that is still loading does not show its table either, so
    // only the session's error tells the two states apart.
    ASSERT_TRUE(runUntil([&] {
                    return failed->content() != failed->table() && failed->session()->loadError();
                }).satisfied);
    QApplication::processEvents();
    keep(window.window().grab(), "error");
    // The failed view would otherwise stay in the window beside the next one.
    delete failed;

    // A listing that takes a while: the loading state.
    std::vector<Entry> many;
    for (int index = 0; index < 60000; ++index)
        many.push_back(Entry::file("f/" + std::to_string(index), ""));
    const fs::path slow = fixture.write("Large Archive.zip", many);
    MacArchiveView* loading = show(fixture.session(slow));
    // The load may already be over on a fast machine; the picture is then left out and the test
    // does not fail.
    if (loading->session()->isLoading())
        keep(window.window().grab(), "loading");
    ASSERT_TRUE(
        runUntil([&] { return loading->content() == loading->table(); }, std::chrono::seconds(30)).satisfied);
    delete loading;

    MacArchiveView* view = show(sample());
    view->browser().open("Documents");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/etc/hostname"))});
    // Only the entering of a drag is sent, with no drop after it. `files` has to outlive the
    // event, which merely points to it.
    QDragEnterEvent enter(view->rect().center(), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    QApplication::processEvents();
    keep(window.window().grab(), "drop");
    // Ends the drag, so that the drop state is not in the next picture.
    QDragLeaveEvent leave;
    QApplication::sendEvent(view, &leave);

    // The text is set on the bar directly; no entry is being prepared.
    view->statusBar()->setBusy(QStringLiteral("Preparing “notes.txt”…"));
    QApplication::processEvents();
    expectLabelsFit(*view);
    keep(window.window().grab(), "busy");
}

} // namespace
