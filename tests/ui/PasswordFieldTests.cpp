/*
 * Types into and clicks on a PasswordField in a test window and checks how its text is shown, when
 * it takes the focus and what it signals. Whether the text is readable is state held in a
 * PasswordReveal, which a field has for itself or shares with others; the eye button flips it and
 * the line edits follow through their echo mode.
 */
#include "UiTestSupport.h"
#include "components/PasswordField.h"
#include "components/PasswordReveal.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace uitest;
using testloop::runUntil;

TEST(PasswordField, TheEyeRevealsAndHidesTheSameTextAndKeepsTheFocusInTheField) {
    TestWindow window;
    auto* layout = new QVBoxLayout(window.content());
    // No reveal is passed in, yet reveal() is used below: the field then has one of its own.
    auto* field = new PasswordField("Password", nullptr, false, window.content());
    layout->addWidget(field);
    field->show();
    QTest::keyClicks(field->lineEdit(), "s3cret");
    EXPECT_EQ(field->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->eyeButton()->toolTip(), "Show password");
    EXPECT_EQ(field->eyeButton()->accessibleName(), "Show Password");
    EXPECT_EQ(field->lineEdit()->placeholderText(), "Password");

    QTest::mouseClick(field->eyeButton(), Qt::LeftButton);
    EXPECT_TRUE(field->reveal()->isVisible());
    EXPECT_EQ(field->lineEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(field->eyeButton()->toolTip(), "Hide password");
    EXPECT_EQ(field->eyeButton()->accessibleName(), "Hide Password");
    EXPECT_TRUE(field->lineEdit()->hasFocus());

    QTest::mouseClick(field->eyeButton(), Qt::LeftButton);
    EXPECT_EQ(field->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->text(), "s3cret");
    EXPECT_TRUE(field->lineEdit()->hasFocus());
    // This hint asks input methods not to store what is typed; it must still be set after the text
    // was shown and hidden again.
    EXPECT_TRUE(field->lineEdit()->inputMethodHints() & Qt::ImhSensitiveData);
}

TEST(PasswordField, FieldsSharingARevealShowAndHideTogether) {
    TestWindow window;
    auto* layout = new QVBoxLayout(window.content());
    PasswordReveal reveal;
    auto* password = new PasswordField("Password", &reveal, false, window.content());
    auto* confirmation = new PasswordField("Confirm", &reveal, false, window.content());
    layout->addWidget(password);
    layout->addWidget(confirmation);

    // One field's eye shows both texts and the other's hides both, so either button works on the
    // shared state and not on a copy.
    QTest::mouseClick(confirmation->eyeButton(), Qt::LeftButton);
    EXPECT_EQ(password->lineEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(confirmation->lineEdit()->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(password->eyeButton(), Qt::LeftButton);
    EXPECT_FALSE(reveal.isVisible());
    EXPECT_EQ(confirmation->lineEdit()->echoMode(), QLineEdit::Password);
}

TEST(PasswordField, TakesTheFocusByItselfOnlyWithAutoFocus) {
    for (const bool autoFocus : {false, true}) {
        SCOPED_TRACE(autoFocus);
        TestWindow window;
        auto* layout = new QVBoxLayout(window.content());
        auto* other = new QLineEdit(window.content());
        layout->addWidget(other);
        // Another widget holds the focus first, so the field can only get it by taking it.
        other->setFocus();
        auto* field = new PasswordField("Password", nullptr, autoFocus, window.content());
        layout->addWidget(field);
        field->show();
        testloop::runFor(PasswordField::autoFocusDelay / 2); // proves that the field waits for its delay
        EXPECT_FALSE(field->lineEdit()->hasFocus()) << "too early";
        // Without autoFocus this wait is meant to run out: a full second without focus shows that
        // the field never asks for it.
        EXPECT_EQ(runUntil([&] { return field->lineEdit()->hasFocus(); }, 1s).satisfied, autoFocus);
    }
}

TEST(PasswordField, ReturnSubmits) {
    TestWindow window;
    auto* field = new PasswordField("Password", nullptr, false, window.content());
    field->show();
    // The spy records only signals sent after it is made, so it comes before the keys.
    QSignalSpy submitted(field, &PasswordField::submitted);
    QTest::keyClicks(field->lineEdit(), "pw");
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(submitted.count(), 1);
}
