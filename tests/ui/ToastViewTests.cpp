/*
 * Follows toasts from the bus to the widget that BusPresentations shows over the window's content.
 * A toast slides to the place that placeIn() computes, stays for the time given to the bus and
 * then goes; one shown meanwhile reuses the same widget. Since the movement is animated, tests
 * compare the geometry only after waiting for it to settle, while texts, symbols and buttons are
 * checked at once.
 */
#include "UiTestSupport.h"
#include "bus/BusPresentations.h"
#include "bus/ToastView.h"
#include "components/ElidedLabel.h"
#include "components/SymbolView.h"

#include <QElapsedTimer>
#include <QPropertyAnimation>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace uitest;
using testloop::runUntil;

namespace {

// Short enough to wait out in a test, yet long enough to click the button before the toast goes.
constexpr std::chrono::milliseconds toastTime = 600ms;

class ToastViewTest : public testing::Test {
protected:
    // Null when no toast is showing, so tests assert it before use.
    ToastView* toast() { return presentations->toastView(); }

    TestWindow window;
    UIBus bus{toastTime};
    std::vector<std::filesystem::path> revealed;
    // The callback stands in for the file manager: it records the path that the Show button hands
    // over.
    BusPresentations* presentations = new BusPresentations(
        window.content(), &bus, [this](const std::filesystem::path& url) { revealed.push_back(url); });
};

} // namespace

TEST_F(ToastViewTest, AppearsAtTheBottomAndGoesAfterItsTime) {
    QElapsedTimer shown;
    // Started before the toast is shown, so the elapsed time below covers the toast's whole life.
    shown.start();
    bus.showToast("Extracted 3 files to <i>out</i>", std::filesystem::path("/home/u/out"));
    ASSERT_TRUE(toast());
    EXPECT_EQ(toast()->textLabel()->text(), "Extracted 3 files to <i>out</i>");
    // Waits for the slide to end; before that the geometry is still on its way to the final place.
    ASSERT_TRUE(runUntil([&] {
                    return toast()->geometry() == toast()->placeIn(window.content()->rect());
                }).satisfied);
    const QRect place = toast()->geometry();
    // One pixel of tolerance for the rounding of halves.
    EXPECT_NEAR(place.center().x(), window.content()->width() / 2, 1);
    EXPECT_EQ(place.bottom(), window.content()->rect().bottom());
    EXPECT_TRUE(toast()->showButton()->isVisible());

    QTest::mouseClick(toast()->showButton(), Qt::LeftButton);
    EXPECT_EQ(revealed, std::vector<std::filesystem::path>{"/home/u/out"});

    // toast() turns null first; the widget itself may remain a child of the content a little
    // longer, so its removal is awaited separately below.
    ASSERT_TRUE(runUntil([&] { return !toast(); }).satisfied);
    EXPECT_GE(shown.elapsed(), toastTime.count());
    EXPECT_TRUE(runUntil([&] { return !window.content()->findChild<ToastView*>(); }).satisfied);
}

TEST_F(ToastViewTest, WithoutAFileHasNoShowButton) {
    bus.showToast("Archive is OK", std::nullopt);
    ASSERT_TRUE(toast());
    EXPECT_FALSE(toast()->showButton()->isVisible());
}

// A toast that says something did not happen must not wear the check of a success.
TEST_F(ToastViewTest, AProblemShowsAWarningSignAndASuccessAfterItTheCheck) {
    bus.showProblemToast("Couldn’t show “a.zip” in the file manager.");
    ASSERT_TRUE(toast());
    EXPECT_EQ(toast()->symbolView()->symbol(), "exclamationmark.triangle.fill");
    EXPECT_FALSE(toast()->showButton()->isVisible());
    // The second toast comes while the first still shows, so the symbol must be set again on the
    // reused widget, and not only when it is created.
    bus.showToast("Extracted 1 file", std::filesystem::path("/a"));
    EXPECT_EQ(toast()->symbolView()->symbol(), "checkmark.circle.fill");
}

TEST_F(ToastViewTest, ANewerToastReplacesTheTextAtOnce) {
    bus.showToast("First", std::filesystem::path("/a"));
    ToastView* shown = toast();
    bus.showToast("Second", std::nullopt);
    // The same pointer: the toast is updated in place. The button of the first toast must go too,
    // since the second has no file.
    EXPECT_EQ(toast(), shown);
    EXPECT_EQ(toast()->textLabel()->text(), "Second");
    EXPECT_FALSE(toast()->showButton()->isVisible());
}

// A long text wraps to two lines, the second ending in "…", in a capsule at most 520 pixels wide.
TEST_F(ToastViewTest, ALongTextTakesTwoLinesAtMost) {
    // The name alone is 8 times 15 characters and the sentence comes three times, so the text runs
    // past 360 characters and cannot fit on two lines.
    const QString text = QString("Converted “%1.tar.gz” to ZIP and saved it next to the original. ")
                             .arg(QString("very long name ").repeated(8))
                             .repeated(3);
    bus.showToast(text, std::filesystem::path("/a"));
    ASSERT_TRUE(toast());
    const QRect place = toast()->placeIn(window.content()->rect());
    EXPECT_LE(place.width(), ToastView::maximumWidth + 32); // the capsule and its shadow's room
    // shownText() gives the text as laid out at this width, with a line break between the rows.
    const QStringList lines = toast()->textLabel()->shownText(toast()->textLabel()->width()).split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith("…"));
    // Only the last line is cut; the first is an unaltered beginning of the text.
    EXPECT_TRUE(text.startsWith(lines[0]));
}

// A toast replaced while it still slides in (a reveal that failed at once after an extraction's
// toast) ends at the size of the new text, its two lines in full, not at the first text's size.
TEST_F(ToastViewTest, ATextReplacedWhileSlidingInIsShownWhole) {
    bus.showToast("Extracted 3 files (63 bytes)", std::filesystem::path("/a"));
    ASSERT_TRUE(toast());
    // placeIn() gives the final place, so the height of a one-line toast can be taken while the
    // slide is still running.
    const int oneLine = toast()->placeIn(window.content()->rect()).height();
    // The condition never holds, so this just runs the event loop for a third of the transition
    // and leaves the toast in mid-slide.
    runUntil([] { return false; }, BusPresentations::toastTransition / 3);
    const QString text = "Extracted 3 files (63 bytes) from “" + QString("a long archive name ").repeated(3) +
                         "”. Couldn’t show them in the file manager.";
    bus.showProblemToast(text);
    // Running animations are children of the toast, so none left means that it has come to rest.
    // The null check covers a toast that goes away during the wait.
    ASSERT_TRUE(runUntil([&] { return toast() && toast()->findChildren<QPropertyAnimation*>().isEmpty(); })
                    .satisfied)
        << "the slide and the fade end";
    const QRect place = toast()->placeIn(window.content()->rect());
    EXPECT_GT(place.height(), oneLine) << "the new text takes two lines";
    EXPECT_EQ(toast()->geometry(), place);
    const QStringList lines = toast()->textLabel()->shownText(toast()->textLabel()->width()).split('\n');
    // Joining the lines with spaces gives back the full text, so nothing was cut or elided.
    EXPECT_EQ(lines.join(' '), text);
}
