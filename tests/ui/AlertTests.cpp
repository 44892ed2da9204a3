/*
 * Checks how an alert set on a UIBus shows as a message box. Each test builds a window, a bus and
 * a BusPresentations over both, sets an alert and inspects what alertBox() returns. Dismissing the
 * box has to clear the bus's alert as well, and the tests look at both sides. Where a change may
 * need the event loop, they wait with runUntil or for the window to be exposed.
 */
#include "UiTestSupport.h"
#include "bus/BusPresentations.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace uitest;
using testloop::runUntil;

namespace {

// Every alert gets a fresh id, so two can be told apart even with equal texts.
UIBus::AlertInfo alertInfo(QString title, QString message) {
    return {QUuid::createUuid(), std::move(title), std::move(message)};
}

// The texts the box shows, from its labels; every label must be plain text.
QStringList shownTexts(QMessageBox* box) {
    QStringList texts;
    for (QLabel* label : box->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        EXPECT_FALSE(label->openExternalLinks());
        if (!label->text().isEmpty())
            texts << label->text();
    }
    // Sorted so that the result does not depend on the order of the labels; expected lists must be
    // in sorted order too. "Cannot" comes before "Can’t" because n has a lower code than the curly
    // apostrophe.
    texts.sort();
    return texts;
}

} // namespace

TEST(Alert, ShowsTitleAndMessageAsPlainTextAndOkClearsIt) {
    TestWindow window;
    UIBus bus;
    BusPresentations* presentations = new BusPresentations(window.content(), &bus, {});
    // Both texts hold markup that a rich-text label would render or turn into a link, so finding
    // them unchanged shows that they were taken literally.
    bus.setAlert(
        alertInfo("Can’t open <b>a.zip</b>", "Cannot open archive: <img src=\"x\"> & <a href=\"x\">y</a>"));
    QMessageBox* box = presentations->alertBox();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(shownTexts(box), (QStringList{"Cannot open archive: <img src=\"x\"> & <a href=\"x\">y</a>",
                                            "Can’t open <b>a.zip</b>"}));
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons()[0]->text(), "OK");

    QTest::mouseClick(box->buttons()[0], Qt::LeftButton);
    // No event loop runs in between: the alert must be cleared by the time the click returns.
    EXPECT_FALSE(bus.alert());
    EXPECT_FALSE(presentations->alertBox());
}

TEST(Alert, ReturnAndEscapeDismissIt) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        TestWindow window;
        UIBus bus;
        BusPresentations* presentations = new BusPresentations(window.content(), &bus, {});
        bus.setAlert(alertInfo("Failed", "Disk full"));
        ASSERT_TRUE(presentations->alertBox());
        QTest::keyClick(presentations->alertBox(), key);
        EXPECT_FALSE(bus.alert()) << key;
        EXPECT_FALSE(presentations->alertBox());
    }
}

// A new alert waits until the user has dismissed the shown one; closing the old box never clears the
// new alert.
TEST(Alert, ANewerAlertWaitsUntilTheShownOneIsDismissed) {
    TestWindow window;
    UIBus bus;
    BusPresentations* presentations = new BusPresentations(window.content(), &bus, {});
    bus.setAlert(alertInfo("First", "one"));
    // A QPointer turns null when the box is deleted, so it can still be compared and tested after
    // the dismissal.
    QPointer<QMessageBox> first = presentations->alertBox();
    const UIBus::AlertInfo second = alertInfo("Second", "two");
    bus.setAlert(second);
    // The condition is never met, so events run for the full 50 ms, time enough for a wrong
    // replacement to show.
    runUntil([] { return false; }, std::chrono::milliseconds(50));
    ASSERT_EQ(presentations->alertBox(), first.data()) << "the first one stays until it is dismissed";
    EXPECT_EQ(shownTexts(first), (QStringList{"First", "one"}));

    QTest::keyClick(first.data(), Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return presentations->alertBox() && presentations->alertBox() != first; })
                    .satisfied);
    EXPECT_EQ(shownTexts(presentations->alertBox()), (QStringList{"Second", "two"}));
    // The old box must be gone before the bus is checked, so that a late effect of its deletion on
    // the second alert would be caught.
    EXPECT_TRUE(runUntil([&] { return !first; }).satisfied);
    ASSERT_TRUE(bus.alert());
    EXPECT_EQ(bus.alert()->id, second.id);
}

// A message too tall for the screen (twenty warnings about long paths), or with a path too wide to
// wrap at its words, shows in a view that wraps anywhere and scrolls: the box and its OK button stay
// on a small screen.
TEST(Alert, ALongMessageScrollsAndTheButtonStaysOnTheScreen) {
    // The repeated part alone is 470 times 15, or 7050 characters without a space, so wrapping at
    // words cannot fit it.
    const QString longPath = "name_long/" + QString("directory_name_").repeated(470) + "/file.txt: refused";
    const QString longLine = "Skipped unsafe path: " + QString("d").repeated(70) + "…" + QString("d").repeated(60) +
                             "/file.txt";
    const QString messages[] = {
        "Extracted 0 files (Zero KB)\n\n" + longPath,
        "Extracted 0 files (Zero KB)\n\n" + QStringList(20, longLine).join('\n'),
    };
    for (const QString& message : messages) {
        TestWindow window;
        UIBus bus;
        BusPresentations* presentations = new BusPresentations(window.content(), &bus, {});
        bus.setAlert(alertInfo("Extracted with warnings", message));
        QMessageBox* box = presentations->alertBox();
        ASSERT_TRUE(box);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        // Read only after the box is exposed, when its frame and position are settled.
        const QRect screen = box->screen()->availableGeometry();
        // On a screen with 800 usable pixels in height the box may take 600, its frame included.
        EXPECT_LE(box->frameGeometry().height(), screen.height() * 3 / 4);
        EXPECT_LE(box->frameGeometry().width(), screen.width());
        // The button's own corner is mapped to screen coordinates, the ones in which the available
        // area is given.
        const QRect ok(box->buttons()[0]->mapToGlobal(QPoint()), box->buttons()[0]->size());
        EXPECT_TRUE(screen.contains(ok)) << "OK at " << ok.y() << ", screen height " << screen.height();
        auto* view = box->findChild<QTextEdit*>();
        ASSERT_TRUE(view);
        EXPECT_TRUE(view->isVisible());
        EXPECT_TRUE(view->isReadOnly());
        EXPECT_EQ(view->toPlainText(), message);
        // A scroll bar's maximum is 0 when everything fits, so the text has to overflow downwards
        // and must not overflow sideways.
        EXPECT_GT(view->verticalScrollBar()->maximum(), 0) << "the rest is a scroll away";
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << "nothing is cut at the right";
        for (QLabel* label : box->findChildren<QLabel*>())
            EXPECT_FALSE(label->isVisible() && label->text() == message) << "shown once";
    }
}

// A short message shows as it is, in the box's own label.
TEST(Alert, AShortMessageShowsInTheBoxItself) {
    TestWindow window;
    UIBus bus;
    BusPresentations* presentations = new BusPresentations(window.content(), &bus, {});
    bus.setAlert(alertInfo("Missing Parts", "x.zip.002 wasn’t found."));
    ASSERT_TRUE(presentations->alertBox());
    // findChild finds hidden children too, so the box must not hold a text view at all.
    EXPECT_FALSE(presentations->alertBox()->findChild<QTextEdit*>());
}
