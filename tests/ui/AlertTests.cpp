#include "UiTestSupport.h"
#include "bus/BusPresentations.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace uitest;
using testloop::runUntil;

namespace {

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
    texts.sort();
    return texts;
}

} // namespace

TEST(Alert, ShowsTitleAndMessageAsPlainTextAndOkClearsIt) {
    TestWindow window;
    UIBus bus;
    BusPresentations* presentations = new BusPresentations(window.content(), &bus, {});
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

// A new alert replaces the shown one; closing the old box never clears the new alert.
TEST(Alert, ANewerAlertReplacesTheShownOne) {
    TestWindow window;
    UIBus bus;
    BusPresentations* presentations = new BusPresentations(window.content(), &bus, {});
    bus.setAlert(alertInfo("First", "one"));
    QPointer<QMessageBox> first = presentations->alertBox();
    const UIBus::AlertInfo second = alertInfo("Second", "two");
    bus.setAlert(second);
    ASSERT_TRUE(presentations->alertBox());
    EXPECT_NE(presentations->alertBox(), first.data());
    EXPECT_EQ(shownTexts(presentations->alertBox()), (QStringList{"Second", "two"}));
    EXPECT_TRUE(runUntil([&] { return !first; }).satisfied);
    ASSERT_TRUE(bus.alert());
    EXPECT_EQ(bus.alert()->id, second.id);
}
