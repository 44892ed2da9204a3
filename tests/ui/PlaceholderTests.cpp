/*
 * Checks a placeholder at both extremes: with message and action in a layout, and with a title
 * alone, sized by hand. Optional parts are read through accessors that give null when the part was
 * left out.
 */
#include "UiTestSupport.h"
#include "components/Placeholder.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace uitest;

TEST(Placeholder, ShowsItsTextsAsPlainTextAndRunsItsAction) {
    TestWindow window;
    int pressed = 0;
    auto* placeholder = new Placeholder("exclamationmark.triangle", "Can’t Open Archive",
                                        QString("<img src=x> Tom & Jerry.zip: damaged"),
                                        Placeholder::Action{"Try <b>Again</b> & again", [&] { ++pressed; }});
    (new QVBoxLayout(window.content()))->addWidget(placeholder);
    window.window().repaint();

    EXPECT_EQ(placeholder->titleLabel()->text(), "Can’t Open Archive");
    // Stops the test here on null, since the next lines dereference the label.
    ASSERT_TRUE(placeholder->messageLabel());
    EXPECT_EQ(placeholder->messageLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(placeholder->messageLabel()->text(), "<img src=x> Tom & Jerry.zip: damaged");
    ASSERT_TRUE(placeholder->actionButton());
    EXPECT_EQ(placeholder->actionButton()->text(), "Try <b>Again</b> && again"); // "&" drawn, not a mnemonic
    QTest::mouseClick(placeholder->actionButton(), Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
}

// Without message and action only the symbol and the title show, in the middle of the whole region.
TEST(Placeholder, WithTitleAloneStaysCentredInTheRegion) {
    TestWindow window;
    auto* placeholder =
        new Placeholder("lock.fill", "Password Required", std::nullopt, std::nullopt, window.content());
    placeholder->setGeometry(window.content()->rect());
    placeholder->show();
    // Places the children now instead of when a posted layout event is handled; their geometry is
    // read below without running the event loop.
    placeholder->layout()->activate();
    EXPECT_FALSE(placeholder->messageLabel());
    EXPECT_FALSE(placeholder->actionButton());
    // Starts null, so uniting it with the first child gives just that child's rectangle.
    QRect stack;
    for (QWidget* child : placeholder->findChildren<QWidget*>())
        stack |= child->geometry();
    // QRect::center() rounds down: a span of 0 to 99 centres on 49, while 100 / 2 is 50, hence the
    // tolerance.
    EXPECT_NEAR(stack.center().x(), placeholder->width() / 2, 2);
    EXPECT_NEAR(stack.center().y(), placeholder->height() / 2, 2);
    EXPECT_EQ(placeholder->titleLabel()->text(), "Password Required");
}
