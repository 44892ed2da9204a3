#include "AppModel.h"
#include "MacHomeView.h"
#include "RootView.h"
#include "TestSupport.h"
#include "UiTestWindow.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

class RootViewTest : public testing::Test {
protected:
    RootViewTest() { model.recents().setItems({}); }

    fs::path archive(const std::string& name) {
        const fs::path path = dir / name;
        writeArchive(path, {Entry::dir("docs"), Entry::file("docs/a.txt", "alpha")});
        return path;
    }

    bool showsHome() const { return qobject_cast<MacHomeView*>(root.content()) != nullptr; }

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
    EXPECT_TRUE(uitest::waitFor([&] { return firstView.isNull(); })) << "the replaced window goes";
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
        EXPECT_TRUE(uitest::waitFor([&] { return sheet.isNull(); }));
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
    EXPECT_TRUE(uitest::waitFor([&] { return sheet.isNull(); }));
}

// Escape or the window manager's close button dismisses a sheet: the request that showed it is cleared.
TEST_F(RootViewTest, DismissingASheetClearsItsRequest) {
    model.setPendingCreate(std::vector<fs::path>{dir / "a.txt"});
    model.setPendingExtract(dir / "x.zip");
    root.newArchiveSheet()->reject();
    EXPECT_FALSE(model.pendingCreate());
    root.extractSheet()->reject();
    EXPECT_FALSE(model.pendingExtract());
}

TEST_F(RootViewTest, ClearingTheRequestClosesTheSheetAndANewRequestReplacesIt) {
    model.setPendingExtract(dir / "x.zip");
    QPointer<QDialog> first = root.extractSheet();
    model.setPendingExtract(dir / "y.zip");
    ASSERT_NE(root.extractSheet(), nullptr);
    EXPECT_NE(root.extractSheet(), first.data());
    EXPECT_TRUE(uitest::waitFor([&] { return first.isNull(); }));

    model.setPendingExtract(std::nullopt);
    EXPECT_EQ(root.extractSheet(), nullptr);
}
