// The in-application preview: images, the start of text files, the icon and "Open With Default App"
// for anything else, and the keys that close it and page through its items.

#include "ArchiveSessionFixture.h"
#include "RecordingWorkspace.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "components/SymbolView.h"
#include "sheets/PreviewWindow.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Kind = PreviewWindow::Content::Kind;

class PreviewWindowTest : public testing::Test {
protected:
    PreviewWindowTest() {
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(QString::fromStdString((dir / "photo.png").string()));
        testsupport::writeFile(dir / "notes.txt", "line one\n<b>not bold</b>\n");
        testsupport::writeFile(dir / "data.bin", std::string("\x00\x01\x02\xff", 4));
        items = {dir / "photo.png", dir / "notes.txt", dir / "data.bin"};
    }
    // Shows `file` and waits until it is read.
    void show(const fs::path& file) {
        preview.showItem(file, items);
        ASSERT_TRUE(testloop::runUntil([&] { return preview.isLoaded(); }).satisfied);
    }

    uitest::TestWindow window;
    testsupport::TempDir dir;
    std::vector<fs::path> items;
    PreviewWindow preview{&window.window()};
};

TEST_F(PreviewWindowTest, ImagesTextAndOtherFilesEachShowTheirWay) {
    show(dir / "photo.png");
    EXPECT_EQ(preview.kind(), Kind::image);
    EXPECT_EQ(preview.windowTitle(), "photo.png");
    EXPECT_TRUE(preview.imageLabel()->isVisible());
    EXPECT_EQ(preview.imageLabel()->pixmap().size(), QSize(320, 200)) << "small images are not enlarged";

    show(dir / "notes.txt");
    EXPECT_EQ(preview.kind(), Kind::text);
    EXPECT_TRUE(preview.textView()->isVisible());
    EXPECT_EQ(preview.textView()->toPlainText(), "line one\n<b>not bold</b>\n");

    modeltest::RecordingWorkspace workspace;
    show(dir / "data.bin");
    EXPECT_EQ(preview.kind(), Kind::other);
    EXPECT_TRUE(preview.openButton()->isVisible());
    EXPECT_EQ(preview.openButton()->text(), "Open With Default App");
    EXPECT_EQ(preview.fileNameLabel()->text(), "data.bin");
    QTest::mouseClick(preview.openButton(), Qt::LeftButton);
    EXPECT_EQ(workspace.opened, std::vector<fs::path>{dir / "data.bin"});
}

TEST_F(PreviewWindowTest, TextStopsAfterOneMebibyteWithoutACutCharacter) {
    std::string text(static_cast<size_t>(PreviewWindow::textLimit) - 1, 'a');
    text += "é and more after the limit";
    testsupport::writeFile(dir / "long.txt", text);
    const auto content = PreviewWindow::load(dir / "long.txt");
    ASSERT_EQ(content.kind, Kind::text);
    EXPECT_EQ(content.text.size(), PreviewWindow::textLimit - 1);
    EXPECT_FALSE(content.text.contains(QChar::ReplacementCharacter));
    EXPECT_EQ(PreviewWindow::load(dir / "missing.txt").text, "") << "a vanished file shows nothing";
}

TEST_F(PreviewWindowTest, SpaceAndEscapeAskToCloseAndTheArrowsPage) {
    show(dir / "notes.txt");
    QSignalSpy closing(&preview, &PreviewWindow::closeRequested);
    QSignalSpy paging(&preview, &PreviewWindow::navigateRequested);
    QTest::keyClick(&preview, Qt::Key_Space);
    QTest::keyClick(&preview, Qt::Key_Escape);
    EXPECT_EQ(closing.count(), 2);
    EXPECT_TRUE(preview.isVisible()) << "its presenter closes it";
    QTest::keyClick(&preview, Qt::Key_Right);
    QTest::keyClick(&preview, Qt::Key_Left);
    ASSERT_EQ(paging.count(), 2);
    EXPECT_EQ(paging[0][0].value<fs::path>(), dir / "data.bin");
    EXPECT_EQ(paging[1][0].value<fs::path>(), dir / "photo.png");

    show(dir / "data.bin");
    QTest::keyClick(&preview, Qt::Key_Right);
    EXPECT_EQ(paging.count(), 2) << "nothing after the last item";
    preview.close();
    EXPECT_EQ(closing.count(), 3) << "the window's close button asks as well";
}

// A desktop with no application for the file: "Open With Default App" opens nothing, and a problem
// toast at the bottom of the preview says so.
TEST_F(PreviewWindowTest, OpenWithDefaultAppThatOpensNothingSaysSo) {
    modeltest::RecordingWorkspace workspace;
    workspace.failing = true;
    show(dir / "data.bin");
    QTest::mouseClick(preview.openButton(), Qt::LeftButton);
    EXPECT_EQ(workspace.opened, std::vector<fs::path>{dir / "data.bin"});
    ASSERT_TRUE(testloop::runUntil([&] { return preview.problemToast() != nullptr; }).satisfied);
    ToastView* toast = preview.problemToast();
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->toast().text, "Couldn’t open “data.bin” with the default app.");
    EXPECT_TRUE(toast->toast().isProblem);
    EXPECT_EQ(toast->symbolView()->symbol(), "exclamationmark.triangle.fill");
    EXPECT_EQ(toast->geometry(), toast->placeIn(preview.rect()));
}

// The password prompt for the file is still open when the preview shows, and its closing hands the
// focus back to the window under it: the preview then comes to the front again and takes the focus.
TEST_F(PreviewWindowTest, ComesToTheFrontWhenThePromptOverItsWindowCloses) {
    QWidget& owner = window.window();
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    auto* prompt = new QDialog(window.content());
    prompt->setWindowModality(Qt::WindowModal);
    prompt->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(prompt));
    show(dir / "notes.txt");
    prompt->done(QDialog::Accepted); // gives the focus back to its own window
    delete prompt;
    owner.activateWindow();
    // Every activation asked for is delivered by now.
    testloop::runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(QApplication::activeWindow(), &preview)
        << "active: " << (QApplication::activeWindow() == &owner ? "the window under the prompt" : "another");
    EXPECT_TRUE(preview.hasFocus());
}

// Shown for a window near the bottom of its screen, the preview stays wholly on the screen, centred
// over that window as far as the screen allows; it is never larger than the screen.
TEST_F(PreviewWindowTest, OpensCentredOverItsWindowAndWhollyOnTheScreen) {
    QWidget& owner = window.window();
    const QRect available = owner.screen()->availableGeometry();
    owner.resize(available.width() / 2, available.height() / 3);
    owner.move(available.left() + available.width() / 4,
               available.bottom() + 1 - owner.frameGeometry().height());
    ASSERT_TRUE(testloop::runUntil([&] { return available.contains(owner.frameGeometry()); }).satisfied);
    show(dir / "notes.txt");
    const QRect placed = preview.frameGeometry();
    EXPECT_TRUE(available.contains(placed))
        << "on a screen of " << available.width() << "×" << available.height() << " at " << placed.x() << ","
        << placed.y() << " sized " << placed.width() << "×" << placed.height();
    EXPECT_LE(std::abs(placed.center().x() - owner.frameGeometry().center().x()), 1);
    EXPECT_EQ(placed.bottom(), available.bottom()) << "moved up only as far as needed";
}

} // namespace
