/*
 * Publishes operations on a UIBus and checks the overlay that BusPresentations lays over the
 * window's content. A held operation keeps running until its release flag is set or Cancel reaches
 * it, so a test can study the overlay without racing the work. The outcome arrives through the
 * event loop, so a test runs the loop until the operation has settled before it reads the error or
 * value. The last test leaves the bus out and builds an overlay directly.
 */
#include "ArchiveError.h"
#include "ErrorText.h"
#include "UiTestSupport.h"
#include "bus/BusPresentations.h"
#include "bus/OperationOverlay.h"
#include "components/ElidedLabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

using namespace uitest;
using testloop::runUntil;
using testloop::runUntilDone;

namespace {

class OperationOverlayTest : public testing::Test {
protected:
    void SetUp() override {
        underneath = new QPushButton("Underneath", window.content());
        underneath->setGeometry(20, 20, 200, 40);
        field = new QLineEdit(window.content());
        field->setGeometry(20, 80, 200, 30);
        underneath->show();
        field->show();
        // Focused before an operation starts, so that a test can see the overlay take the focus
        // and give it back.
        field->setFocus();
        presentations = new BusPresentations(window.content(), &bus, {});
    }
    // A failed ASSERT leaves a test early and can leave the work waiting. Releasing it here ends
    // it while the bus and window still exist, as members are destroyed only after TearDown.
    void TearDown() override {
        if (held) {
            held->release->store(true);
            runUntilDone(held->settled);
        }
    }

    // Looked up anew on each call: null while no operation is shown, and another overlay once a
    // newer operation takes over.
    OperationOverlay* overlay() { return presentations->operationOverlay(); }

    TestWindow window;
    UIBus bus;
    QPushButton* underneath = nullptr;
    QLineEdit* field = nullptr;
    BusPresentations* presentations = nullptr; // owned by the content
    std::shared_ptr<HeldOperation> held;
};

} // namespace

TEST_F(OperationOverlayTest, CoversTheContentWhileTheOperationRunsAndCancelCancelsIt) {
    ASSERT_TRUE(field->hasFocus());
    held = startHeldOperation(bus, "Extracting <b>Photos</b>.zip");
    ASSERT_TRUE(overlay());
    EXPECT_EQ(overlay()->geometry(), window.content()->rect());
    EXPECT_TRUE(overlay()->isVisible());
    EXPECT_EQ(overlay()->titleLabel()->text(), "Extracting <b>Photos</b>.zip");
    EXPECT_EQ(overlay()->progressLabel()->text(), "Starting…");
    EXPECT_EQ(overlay()->progressBar()->maximum(), 0) << "indeterminate until the total is known";
    EXPECT_FALSE(overlay()->percentLabel()->isVisible());
    EXPECT_FALSE(overlay()->bytesLabel()->isVisible());
    EXPECT_TRUE(overlay()->cancelButton()->hasFocus());

    QTest::mouseClick(overlay()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntilDone(held->settled).satisfied);
    EXPECT_TRUE(isCancellation(held->settled->error));
    EXPECT_FALSE(overlay());
    EXPECT_FALSE(bus.operation());
    // The presentations let go of the overlay first; the widget may stay a child of the content
    // until the event loop deletes it, so its absence is awaited.
    EXPECT_TRUE(runUntil([&] { return !window.content()->findChild<OperationOverlay*>(); }).satisfied);
    EXPECT_TRUE(field->hasFocus()) << "the focus goes back where it was";
}

TEST_F(OperationOverlayTest, EscapeCancelsTheOperation) {
    held = startHeldOperation(bus, "Testing a.zip");
    ASSERT_TRUE(overlay());
    QTest::keyClick(overlay()->cancelButton(), Qt::Key_Escape);
    ASSERT_TRUE(runUntilDone(held->settled).satisfied);
    EXPECT_TRUE(isCancellation(held->settled->error));
}

TEST_F(OperationOverlayTest, BlocksClicksAndKeysToTheContentUnderIt) {
    int clicks = 0;
    QObject::connect(underneath, &QPushButton::clicked, [&] { ++clicks; });
    held = startHeldOperation(bus, "Compressing");
    ASSERT_TRUE(overlay());
    // QTest hands these events straight to the named widget, so an overlay that merely lay on top
    // would not stop them.
    QTest::mouseClick(underneath, Qt::LeftButton);
    QTest::keyClicks(field, "typed");
    QTest::keyClick(underneath, Qt::Key_Space);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(field->text(), "");

    // Released instead of cancelled, the operation ends with a value, and the same click and keys
    // then get through.
    held->release->store(true);
    ASSERT_TRUE(runUntilDone(held->settled).satisfied);
    EXPECT_EQ(held->settled->value, 7);
    QTest::mouseClick(underneath, Qt::LeftButton);
    QTest::keyClicks(field, "typed");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(field->text(), "typed");
}

TEST_F(OperationOverlayTest, ShowsTheFractionWhenTheTotalIsKnown) {
    struct Case {
        int64_t done, total;
        // -1 marks a row without a known total: the bar is indeterminate and the other two columns
        // are not compared.
        int barValue; // of 1000
        const char* percent;
        const char* bytes; // "" when hidden
    };
    // For 3.4 of 12.8 million the share is 0.2656: 265.6 of 1000 rounds to 266, and 26.56% to 27%.
    // The byte texts use decimal units, so 1'000 bytes are 1 KB.
    const Case cases[] = {
        {0, 0, -1, "", ""},
        {5, 0, -1, "", ""},
        {3'400'000, 12'800'000, 266, "27%", "3.4 MB of 12.8 MB"},
        {900, 1, 1000, "100%", "900 bytes of 1 byte"}, // more done than the total: a full bar
        {0, 1'000, 0, "0%", "Zero KB of 1 KB"},
    };
    // Byte counts are written in the user's language; these rows are English, whatever the machine's.
    const QLocale machineLocale;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Runs on every way out of the test, so a failed ASSERT cannot leave the English locale to
    // later tests.
    const auto restoreLocale = qScopeGuard([&] { QLocale::setDefault(machineLocale); });
    held = startHeldOperation(bus, "Extracting a.zip");
    ASSERT_TRUE(overlay());
    for (const Case& row : cases) {
        SCOPED_TRACE(row.done);
        // The labels are read right after this call without running the event loop, so the overlay
        // has to update within it.
        bus.operation()->setProgress({row.done, row.total, "dir/entry.txt"});
        EXPECT_EQ(overlay()->progressLabel()->text(), "dir/entry.txt");
        if (row.barValue < 0) {
            EXPECT_EQ(overlay()->progressBar()->maximum(), 0);
            EXPECT_FALSE(overlay()->percentLabel()->isVisible());
            EXPECT_FALSE(overlay()->bytesLabel()->isVisible());
            continue;
        }
        EXPECT_EQ(overlay()->progressBar()->maximum(), 1000);
        EXPECT_EQ(overlay()->progressBar()->value(), row.barValue);
        EXPECT_TRUE(overlay()->percentLabel()->isVisible());
        EXPECT_EQ(overlay()->percentLabel()->text(), row.percent);
        EXPECT_EQ(overlay()->bytesLabel()->text(), row.bytes);
    }
}

TEST_F(OperationOverlayTest, ANewerOperationReplacesTheShownOne) {
    held = startHeldOperation(bus, "First");
    auto second = startHeldOperation(bus, "Second");
    ASSERT_TRUE(overlay());
    EXPECT_EQ(overlay()->titleLabel()->text(), "Second");
    held->release->store(true);
    ASSERT_TRUE(runUntilDone(held->settled).satisfied);
    ASSERT_TRUE(overlay()) << "the first operation's end leaves the second's overlay";
    EXPECT_EQ(overlay()->titleLabel()->text(), "Second");
    QTest::mouseClick(overlay()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntilDone(second->settled).satisfied);
    EXPECT_TRUE(isCancellation(second->settled->error));
}

// An operation whose work has not started yet has no task: Cancel does nothing.
TEST(OperationOverlay, CancelWithoutATaskDoesNothing) {
    TestWindow window;
    const auto operation = RunningOperation::create("Waiting");
    // Declared after the window so that it is destroyed first and leaves its parent; otherwise the
    // parent would delete an object that lives on the stack.
    OperationOverlay overlay(operation, window.content());
    overlay.show();
    QTest::mouseClick(overlay.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(operation->task());
    EXPECT_TRUE(overlay.isVisible());
}
