#include "AppModel.h"
#include "QtOpenPanel.h"
#include "RecordingWorkspace.h"
#include "RootView.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "archive/ArchiveBrowser.h"
#include "archive/ArchiveCommands.h"
#include "archive/ArchiveTableView.h"
#include "archive/MacArchiveView.h"
#include "bus/OperationOverlay.h"
#include "home/MacHomeView.h"
#include "home/RecentsPane.h"
#include "sheets/ArchiveSheets.h"
#include "sheets/CreateArchiveView.h"
#include "sheets/ExtractView.h"
#include "sheets/FolderChoice.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// The archive window shown in `root`, if one is.
MacArchiveView* archiveView(RootView& root) {
    return qobject_cast<MacArchiveView*>(root.content());
}

// The sheets a file panel is opened from, and whose confirmed work ends in an archive window: shown as
// the user opens them, over plain.zip's window (Extract, Convert) or over the home window (New Archive
// of `folder`/new.txt).
QDialog* showExtractSheet(AppModel&, RootView& root, const fs::path&) {
    MacArchiveView* view = archiveView(root);
    view->commands().extractAll();
    return ArchiveSheets::attach(view, view->actions())->extractSheet();
}

QDialog* showConvertSheet(AppModel&, RootView& root, const fs::path&) {
    MacArchiveView* view = archiveView(root);
    view->actions().setShowConvert(true);
    return ArchiveSheets::attach(view, view->actions())->convertSheet();
}

QDialog* showNewArchiveSheet(AppModel& model, RootView& root, const fs::path& folder) {
    model.setPendingCreate(std::vector<fs::path>{folder / "new.txt"});
    return root.newArchiveSheet();
}

class RootViewTest : public testing::Test {
protected:
    RootViewTest() {
        model.recents().setItems({});
        // The window's whole content, shown.
        auto* layout = new QVBoxLayout(window.content());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&root);
        root.show();
    }

    fs::path archive(const std::string& name) {
        const fs::path path = dir / name;
        writeArchive(path, {Entry::dir("docs"), Entry::file("docs/a.txt", "alpha")});
        return path;
    }

    bool showsHome() const { return qobject_cast<MacHomeView*>(root.content()) != nullptr; }

    // The archive window now shown, once its listing is there.
    MacArchiveView* loadedArchiveView() {
        MacArchiveView* view = archiveView(root);
        EXPECT_TRUE(view &&
                    testloop::runUntil([view] { return view->session()->listing() != nullptr; }).satisfied);
        return view;
    }

    // Clicks the sheet's Cancel button, as the user would.
    static void cancel(QDialog* sheet) {
        auto* buttons = sheet->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    }

    TempDir dir;
    AppModel model;
    uitest::TestWindow window;
    RootView root{model, window.content()};
};

} // namespace

TEST_F(RootViewTest, ShowsTheHomeWindowWhileNoArchiveIsOpen) {
    EXPECT_TRUE(showsHome());
    EXPECT_FALSE(root.shownSession());
    EXPECT_EQ(root.newArchiveSheet(), nullptr);
    EXPECT_EQ(root.extractSheet(), nullptr);
}

TEST_F(RootViewTest, OpeningAnArchiveShowsItsWindowAndClosingItBringsHomeBack) {
    model.open(archive("photos.zip"));
    ASSERT_EQ(model.macSessions().size(), 1);
    EXPECT_EQ(root.shownSession(), model.macSessions().last()->id());
    EXPECT_FALSE(showsHome());
    EXPECT_EQ(root.content()->windowTitle(), "photos.zip");

    model.closeSession();
    EXPECT_TRUE(showsHome());
    EXPECT_FALSE(root.shownSession());
}

// Closing the second of two archives shows the first again, in a fresh archive window.
TEST_F(RootViewTest, ClosingTheLastOfTwoShowsTheFirstInAFreshWindow) {
    model.open(archive("first.zip"));
    const QUuid first = model.macSessions().last()->id();
    const QPointer<QWidget> firstView = root.content();
    model.open(archive("second.zip"));
    EXPECT_NE(root.shownSession(), first);
    EXPECT_EQ(root.content()->windowTitle(), "second.zip");

    model.closeSession();
    EXPECT_EQ(root.shownSession(), first);
    EXPECT_EQ(root.content()->windowTitle(), "first.zip");
    EXPECT_NE(root.content(), firstView.data());
    EXPECT_TRUE(testloop::runUntil([&] { return firstView.isNull(); }).satisfied)
        << "the replaced window goes";
}

TEST_F(RootViewTest, PendingCreatePresentsTheNewArchiveSheetAndCancelClearsIt) {
    for (const std::vector<fs::path>& sources : {std::vector<fs::path>{dir / "a.txt", dir / "b"}, {}}) {
        model.setPendingCreate(sources);
        QPointer<QDialog> sheet = root.newArchiveSheet();
        ASSERT_NE(sheet, nullptr) << "an empty list counts as set";
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);

        cancel(sheet);
        EXPECT_FALSE(model.pendingCreate());
        EXPECT_EQ(root.newArchiveSheet(), nullptr);
        EXPECT_TRUE(testloop::runUntil([&] { return sheet.isNull(); }).satisfied);
        EXPECT_TRUE(model.macSessions().isEmpty());
    }
}

TEST_F(RootViewTest, PendingExtractPresentsTheExtractSheetAndCancelClearsIt) {
    model.setPendingExtract(archive("photos.zip"));
    QPointer<QDialog> sheet = root.extractSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());

    cancel(sheet);
    EXPECT_FALSE(model.pendingExtract());
    EXPECT_TRUE(testloop::runUntil([&] { return sheet.isNull(); }).satisfied);
}

// Escape or the window manager's close button dismisses a sheet: the request that showed it is cleared.
TEST_F(RootViewTest, DismissingASheetClearsItsRequest) {
    model.setPendingCreate(std::vector<fs::path>{dir / "a.txt"});
    model.setPendingExtract(dir / "x.zip");
    EXPECT_EQ(root.extractSheet(), nullptr) << "a sheet waits while another one is shown";
    root.newArchiveSheet()->reject();
    EXPECT_FALSE(model.pendingCreate());
    ASSERT_TRUE(testloop::runUntil([&] { return root.extractSheet() != nullptr; }).satisfied);
    root.extractSheet()->reject();
    EXPECT_FALSE(model.pendingExtract());
}

TEST_F(RootViewTest, ClearingTheRequestClosesTheSheetAndANewRequestReplacesIt) {
    model.setPendingExtract(dir / "x.zip");
    QPointer<QDialog> first = root.extractSheet();
    model.setPendingExtract(dir / "y.zip");
    ASSERT_NE(root.extractSheet(), nullptr);
    EXPECT_NE(root.extractSheet(), first.data());
    EXPECT_TRUE(testloop::runUntil([&] { return first.isNull(); }).satisfied);

    model.setPendingExtract(std::nullopt);
    EXPECT_EQ(root.extractSheet(), nullptr);
}

// A double click on a recent archive opens it with its first click; its second click stays out of
// the archive window that took the home window's place (no row there selected or opened). The next
// click reaches that window as usual.
TEST_F(RootViewTest, ADoubleClickOnARecentArchiveOpensItOnceAndItsSecondClickStaysOut) {
    std::vector<Entry> entries;
    for (int i = 0; i < 12; ++i)
        entries.push_back(Entry::file("file" + std::to_string(i) + ".txt", "text"));
    QList<Recents::Item> items;
    for (const char* name : {"a.zip", "b.zip", "c.zip", "d.zip"}) {
        writeArchive(dir / name, entries);
        items.append(Recents::Item{QString::fromStdString((dir / name).string()), dir / name});
    }
    model.recents().setItems(items);
    QListWidget* list = qobject_cast<MacHomeView*>(root.content())->recentsPane()->list();
    // The last row: under it, the archive window shows rows of its table.
    const QPoint at = list->viewport()->mapTo(&window.window(), list->visualItemRect(list->item(3)).center());
    QWindow* handle = window.window().windowHandle();
    const auto send = [&](QEvent::Type type, int time) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        qt_handleMouseEvent(handle, at, handle->mapToGlobal(QPointF(at)), buttons, Qt::LeftButton, type,
                            Qt::NoModifier, time);
        QCoreApplication::processEvents();
    };
    const int start = QTest::lastMouseTimestamp + 1000;
    QTest::lastMouseTimestamp = start + 2000;
    send(QEvent::MouseButtonPress, start);
    send(QEvent::MouseButtonRelease, start + 60);
    ASSERT_EQ(model.macSessions().size(), 1) << "the first click opens the archive";
    EXPECT_EQ(model.macSessions()[0]->url(), dir / "d.zip");
    MacArchiveView* view = loadedArchiveView();
    ASSERT_TRUE(view);

    // The second click of the double click, by the events' clock well within the double-click time.
    send(QEvent::MouseButtonPress, start + 150);
    send(QEvent::MouseButtonRelease, start + 210);
    EXPECT_EQ(model.macSessions().size(), 1);
    EXPECT_FALSE(view->table()->selectionModel()->hasSelection()) << "nothing selected under it";
    EXPECT_TRUE(view->browser().selection().empty());
    EXPECT_FALSE(ArchiveSheets::attach(view, view->actions())->previewWindow()) << "nothing opened";

    send(QEvent::MouseButtonPress, start + 1500);
    send(QEvent::MouseButtonRelease, start + 1560);
    EXPECT_TRUE(view->table()->selectionModel()->hasSelection()) << "a later click selects a row";
}

namespace {

// The desktop's own file panel, driven by a user who hands another archive to the program while it is
// open (a second start, or the file manager's Open: AppModel::open runs inside the panel's event loop)
// and then, a moment later, picks `choice`.
class PanelDuringHandOff {
public:
    PanelDuringHandOff(AppModel& model, fs::path handedOff, fs::path choice)
        : model_(model), handedOff_(std::move(handedOff)), choice_(std::move(choice)) {
        Platform::setOpenPanel(&panel_);
    }
    ~PanelDuringHandOff() { Platform::setOpenPanel(nullptr); }

    // Runs `openPanel`, which returns once the panel has closed; `titleWhileOpen` is then the window's
    // title seen after the hand-off, with the panel still open.
    void run(RootView& root, const std::function<void()>& openPanel) {
        QTimer::singleShot(0, [this, &root] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no file panel";
                return;
            }
            model_.open(handedOff_);
            QTimer::singleShot(100, dialog, [this, &root, dialog] {
                titleWhileOpen = root.content()->windowTitle();
                pick(*dialog);
                if (dialog->isVisible())
                    dialog->reject(); // never leave the test hanging in the panel's loop
            });
        });
        openPanel();
    }

    QString titleWhileOpen;

private:
    // A folder is chosen from inside it, a file by its name typed in the folder that holds it; then the
    // panel's action button.
    void pick(QFileDialog& dialog) const {
        const bool folder = fs::is_directory(choice_);
        dialog.setDirectory(QString::fromStdString((folder ? choice_ : choice_.parent_path()).string()));
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(name);
        name->setText(folder ? QString() : QString::fromStdString(choice_.filename().string()));
        QMetaObject::invokeMethod(&dialog, "accept");
    }

    AppModel& model_;
    fs::path handedOff_;
    fs::path choice_;
    Platform::QtOpenPanel panel_;
};

// Where a file panel is opened from: the Add command of plain.zip's window, or a sheet's "Choose…".
struct PanelOwner {
    std::string name;
    bool overArchive; // plain.zip's window is shown under it (else the home window)
    // Shows the sheet whose "Choose…" opens the panel; none for the Add command.
    std::function<QDialog*(AppModel&, RootView&, const fs::path& folder)> showSheet;
};

class HandOffDuringPanelTest : public RootViewTest, public testing::WithParamInterface<PanelOwner> {};

} // namespace

// The archive handed over while a panel is open shows once the panel, and the sheet it belongs to,
// have closed: nothing is deleted under the panel, and the pick goes where the panel was opened for,
// never into the archive handed over.
TEST_P(HandOffDuringPanelTest, TheHandedOverArchiveShowsOnceThePanelAndItsSheetHaveClosed) {
    const PanelOwner& owner = GetParam();
    const fs::path zip = archive("plain.zip");
    const fs::path sevenZip = dir / "plain.7z";
    writeArchive(sevenZip, {Entry::file("b.txt", "beta")}, spec("7zip"));
    const std::string sevenZipBefore = readFile(sevenZip);
    writeFile(dir / "new.txt", "new");
    fs::create_directory(dir / "Chosen");
    if (owner.overArchive) {
        model.open(zip);
        ASSERT_TRUE(loadedArchiveView());
    }
    const QString titleBefore = root.content()->windowTitle();
    const QPointer<QDialog> sheet = owner.showSheet(model, root, dir.path());
    const fs::path choice = sheet ? dir / "Chosen" : dir / "new.txt";

    PanelDuringHandOff user(model, sevenZip, choice);
    user.run(root, [&] {
        if (!sheet) {
            archiveView(root)->commands().add()->trigger();
            return;
        }
        QApplication::setActiveWindow(sheet); // the user works in the sheet
        QTest::mouseClick(sheet->findChild<FolderChoice*>()->chooseButton(), Qt::LeftButton);
    });
    EXPECT_EQ(user.titleWhileOpen, titleBefore) << "the window under the panel stays";

    if (sheet) {
        EXPECT_EQ(sheet->findChild<FolderChoice*>()->folder(), choice) << "the pick goes to its sheet";
        testloop::runFor(50ms); // proves that the handed-over archive does not replace the window meanwhile
        EXPECT_EQ(root.content()->windowTitle(), titleBefore) << "the sheet still shows over it";
        sheet->reject();
    } else {
        ASSERT_TRUE(testloop::runUntil([&] { return model.bus().toast().has_value(); }, 20s).satisfied);
        EXPECT_EQ(model.bus().toast()->text, "Added 1 item");
        const auto entries = readArchive(zip);
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const Entry& e) {
            return e.path == "new.txt";
        })) << "added to the archive the panel was opened for";
    }
    EXPECT_TRUE(testloop::runUntil([&] { return root.content()->windowTitle() == "plain.7z"; }).satisfied)
        << "the handed-over archive shows once nothing modal is left";
    EXPECT_EQ(readFile(sevenZip), sevenZipBefore) << "nothing goes into the archive handed over";
}

INSTANTIATE_TEST_SUITE_P(Panels, HandOffDuringPanelTest,
                         testing::Values(PanelOwner{"AddPanel", true,
                                                    [](AppModel&, RootView&, const fs::path&) -> QDialog* {
                                                        return nullptr;
                                                    }},
                                         PanelOwner{"ExtractSheetChoose", true, showExtractSheet},
                                         PanelOwner{"ConvertSheetChoose", true, showConvertSheet},
                                         PanelOwner{"NewArchiveChoose", false, showNewArchiveSheet}),
                         [](const testing::TestParamInfo<PanelOwner>& info) { return info.param.name; });

namespace {

// A sheet whose confirmed work runs under the progress card and ends in an archive window.
struct SheetFlow {
    std::string name;
    bool overArchive; // plain.zip's window is shown under the sheet (else the home window)
    // Shows the sheet, filled in as the user leaves it before confirming.
    std::function<QDialog*(AppModel&, RootView&, const fs::path& folder)> showSheet;
    QString shownAfter; // the archive window shown when the work is done
};

class FocusAfterSheetTest : public RootViewTest, public testing::WithParamInterface<SheetFlow> {};

QAbstractButton* acceptButton(QDialog* sheet) {
    auto* buttons = sheet->findChild<QDialogButtonBox*>();
    for (QAbstractButton* button : buttons->buttons())
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return button;
    return nullptr;
}

CreateArchiveView* openingWhenDone(QDialog* sheet) {
    auto* create = qobject_cast<CreateArchiveView*>(sheet);
    create->openAfterToggle()->setChecked(true);
    return create;
}

} // namespace

// When a sheet's work is done, the keyboard focus is in the table of the archive window shown, where
// the shortcuts work at once (no click into the window first).
TEST_P(FocusAfterSheetTest, TheTableOfTheArchiveWindowHasTheFocusWhenTheWorkIsDone) {
    const SheetFlow& flow = GetParam();
    modeltest::RecordingWorkspace workspace;
    writeFile(dir / "new.txt", "new");
    if (flow.overArchive) {
        model.open(archive("plain.zip"));
        MacArchiveView* view = loadedArchiveView();
        ASSERT_TRUE(view);
        view->table()->setFocus(); // the user clicked a row
    }
    QDialog* sheet = flow.showSheet(model, root, dir.path());
    ASSERT_TRUE(sheet);
    QApplication::setActiveWindow(sheet); // the user works in the sheet
    QTest::mouseClick(acceptButton(sheet), Qt::LeftButton);
    QApplication::setActiveWindow(&window.window()); // the window manager, as the sheet closes

    ASSERT_TRUE(
        testloop::runUntil([&] { return model.bus().toast().has_value() && !model.bus().operation(); }, 20s)
            .satisfied);
    ASSERT_TRUE(
        testloop::runUntil([&] { return root.content()->windowTitle() == flow.shownAfter; }).satisfied);
    MacArchiveView* view = loadedArchiveView();
    ASSERT_TRUE(view);
    ASSERT_TRUE(testloop::runUntil([&] { return !root.findChild<OperationOverlay*>(); }).satisfied)
        << "the card fades out and goes";
    // The window manager again, should the platform have taken the activation back when the sheet went.
    QApplication::setActiveWindow(&window.window());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(focus, view->table()) << "the focus is on "
                                    << (focus ? focus->metaObject()->className() : "nothing")
                                    << (focus && view->isAncestorOf(focus) ? " in the archive window" : "");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(ArchiveSheets::attach(view, view->actions())->infoSheet()) << "Ctrl+I works at once";
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, FocusAfterSheetTest,
    testing::Values(SheetFlow{"Extract", true, showExtractSheet, "plain.zip"},
                    SheetFlow{"ConvertOpeningWhenDone", true,
                              [](AppModel& model, RootView& root, const fs::path& folder) -> QDialog* {
                                  return openingWhenDone(showConvertSheet(model, root, folder));
                              },
                              "plain.7z"},
                    SheetFlow{"NewArchiveOpeningWhenDone", false,
                              [](AppModel& model, RootView& root, const fs::path& folder) -> QDialog* {
                                  return openingWhenDone(showNewArchiveSheet(model, root, folder));
                              },
                              "new.zip"}),
    [](const testing::TestParamInfo<SheetFlow>& info) { return info.param.name; });
