/*
 * Plays the session that asks for passwords and the user who answers, and checks the sheet between
 * them. A request set on the bus makes BusPresentations open a sheet; submitting or cancelling
 * clears the request and then calls its reply. After a submitted password the sheet stays in a
 * checking state until the close delay ends, unless a new request reaches it first and turns it
 * back into a question. The fixture's tests set requests directly, while the flow tests await
 * askPassword and so also cover withdrawal and queueing.
 */
#include "UiTestSupport.h"
#include "bus/BusPresentations.h"
#include "bus/PasswordPrompt.h"
#include "components/PasswordField.h"
#include "components/SymbolView.h"
#include "components/Tint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace uitest;
using testloop::runUntil;
using testloop::runUntilDone;

namespace {

// Shorter than the application's, so that the tests need not wait it out; what they prove holds for any.
constexpr std::chrono::milliseconds closeDelay{300};

// Records what the sheet answers in place of a real session. The reply handler captures the
// fixture, so a request must not be answered after the fixture is gone.
class PasswordPromptTest : public testing::Test {
protected:
    // Publishes a request whose replies are recorded, with whether the bus field was clear by then.
    void ask(const QString& name, bool wrong) {
        // Set straight on the bus, without askPassword, so a second call replaces the current
        // request instead of waiting behind it.
        bus.setPasswordRequest(
            UIBus::PasswordRequest{QUuid::createUuid(), name, wrong, [this](std::optional<QString> answer) {
                                       replies.push_back(answer);
                                       // The &= keeps a failure: one reply made while the request
                                       // is still set leaves the flag false for the rest of the
                                       // test. The order matters because clearing after the reply
                                       // would wipe out a request that the reply itself had set.
                                       fieldClearedBeforeReply &= !bus.passwordRequest();
                                   }});
    }
    // Null once the sheet has closed. field() goes through it unchecked, so it may be called only
    // while a sheet is open.
    PasswordPrompt* sheet() { return presentations->passwordPrompt(); }
    QLineEdit* field() { return sheet()->passwordField()->lineEdit(); }

    TestWindow window;
    UIBus bus;
    BusPresentations* presentations = new BusPresentations(window.content(), &bus, {}, closeDelay);
    // One entry per reply, in order: the typed text for a submitted password, nullopt for a
    // cancelled one.
    std::vector<std::optional<QString>> replies;
    bool fieldClearedBeforeReply = true;
};

} // namespace

TEST_F(PasswordPromptTest, ARightPasswordIsAnsweredOnceAndClosesTheSheetAfterTheDelay) {
    ask("Secret <b>Docs</b>.zip", false);
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->windowTitle(), "Password Required");
    EXPECT_EQ(sheet()->headerLabel()->text(), "“Secret <b>Docs</b>.zip” is encrypted");
    EXPECT_EQ(sheet()->headerLabel()->textFormat(), Qt::PlainText);
    ASSERT_TRUE(sheet()->findChild<SymbolView*>());
    EXPECT_EQ(sheet()->findChild<SymbolView*>()->symbol(), "lock.fill");
    EXPECT_EQ(sheet()->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(sheet()->unlockButton()->isEnabled());

    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_TRUE(replies.empty()) << "Return with an empty field does nothing";

    QTest::keyClicks(field(), "hunter2");
    EXPECT_TRUE(sheet()->unlockButton()->isEnabled());
    // Started before the key press, so the measured time covers the sheet's whole delay.
    QElapsedTimer sinceAnswer;
    sinceAnswer.start();
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], "hunter2");
    EXPECT_TRUE(fieldClearedBeforeReply);

    // Checking: the field is disabled, a busy indicator stands in for Unlock, Return does nothing.
    ASSERT_TRUE(sheet());
    EXPECT_TRUE(sheet()->isChecking());
    EXPECT_FALSE(field()->isEnabled());
    EXPECT_TRUE(sheet()->busyIndicator()->isVisible());
    EXPECT_FALSE(sheet()->unlockButton()->isVisible());
    // Called directly because the disabled field would swallow a Return key; submit() itself has
    // to refuse a second answer.
    sheet()->submit();
    EXPECT_EQ(replies.size(), 1u);

    EXPECT_TRUE(runUntil([&] { return !sheet(); }).satisfied);
    EXPECT_GE(sinceAnswer.elapsed(), closeDelay.count()) << "closed before the delay";
}

TEST_F(PasswordPromptTest, AWrongPasswordKeepsTheSheetOpenWithTheWrongPasswordForm) {
    ask("a.zip", false);
    QTest::keyClicks(field(), "guess");
    QTest::mouseClick(sheet()->unlockButton(), Qt::LeftButton);
    ASSERT_EQ(replies.size(), 1u);
    // A third of 300 ms is 100 ms, so the first answer's timer is still pending when the next
    // request arrives.
    testloop::runFor(closeDelay / 3); // proves that the sheet stays while the session checks the password
    ASSERT_TRUE(sheet());
    ask("a.zip", true); // the session found the password wrong
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->windowTitle(), "Incorrect Password");
    EXPECT_EQ(sheet()->headerLabel()->text(), "Incorrect password — try again");
    ASSERT_TRUE(sheet()->findChild<SymbolView*>());
    EXPECT_EQ(sheet()->findChild<SymbolView*>()->symbol(), "exclamationmark.lock.fill");
    EXPECT_EQ(sheet()->findChild<SymbolView*>()->tint(), Tint::red);
    EXPECT_EQ(sheet()->password(), "");
    EXPECT_TRUE(field()->isEnabled());
    EXPECT_TRUE(field()->hasFocus());
    // Adds 600 ms to the 100 ms already spent, well past the 300 ms at which the first answer's
    // timer is due.
    testloop::runFor(2 * closeDelay); // proves that the first answer's timer, fired meanwhile, leaves it open
    EXPECT_TRUE(sheet()) << "the first answer's timer must not close the sheet of a newer request";
    EXPECT_EQ(replies.size(), 1u);
}

// The header's colour: secondary grey for a first question, red after a wrong password, and grey again
// for every later first question of the session.
TEST_F(PasswordPromptTest, TheHeaderIsGreyAgainAfterAWrongPasswordWasShownInRed) {
    const auto headerColour = [this] {
        return sheet()->headerLabel()->palette().color(QPalette::WindowText);
    };
    // The expected colours come from the same palette as the application's, so the test holds in a
    // light or a dark theme.
    const QColor grey = tintColor(Tint::secondary, QApplication::palette());
    ask("a.zip", false);
    ASSERT_TRUE(sheet());
    EXPECT_EQ(headerColour(), grey);
    // Replaces the unanswered request while the sheet is open, so the header has to change from
    // grey to red in place.
    ask("a.zip", true);
    EXPECT_EQ(headerColour(), tintColor(Tint::red, QApplication::palette()));
    QTest::mouseClick(sheet()->cancelButton(), Qt::LeftButton);
    ASSERT_FALSE(sheet());

    // The first round follows a red header and the second a grey one, so the colour must both come
    // back and stay.
    for (const QString name : {"b.zip", "c.zip"}) {
        ask(name, false);
        ASSERT_TRUE(sheet());
        EXPECT_EQ(headerColour(), grey) << name.toStdString();
        EXPECT_EQ(sheet()->findChild<SymbolView*>()->tint(), Tint::secondary);
        QTest::mouseClick(sheet()->cancelButton(), Qt::LeftButton);
    }
}

TEST_F(PasswordPromptTest, ACheckLongerThanTheDelayClosesTheSheetAndAWrongResultOpensItAgain) {
    ask("a.zip", false);
    QTest::keyClicks(field(), "guess");
    QTest::keyClick(field(), Qt::Key_Return);
    // No new request arrives here, so the delay runs out and closes the sheet; the 2 s limit
    // leaves ample room above 300 ms.
    ASSERT_TRUE(runUntil([&] { return !sheet(); }, 2s).satisfied);
    ask("a.zip", true);
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->windowTitle(), "Incorrect Password");
    EXPECT_EQ(sheet()->password(), "");
}

TEST_F(PasswordPromptTest, CancelAndEscapeAnswerNoneOnceAndCloseAtOnce) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        // Both rounds share the fixture, so the first round's reply must go for the count of one
        // to hold.
        replies.clear();
        ask("a.zip", false);
        // With text in the field, a nullopt reply shows that cancelling discards what was typed
        // instead of sending it.
        QTest::keyClicks(field(), "typed");
        if (escape)
            QTest::keyClick(field(), Qt::Key_Escape);
        else
            QTest::mouseClick(sheet()->cancelButton(), Qt::LeftButton);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0], std::nullopt);
        EXPECT_TRUE(fieldClearedBeforeReply);
        // Checked without running the event loop: cancelling does not wait for the close delay.
        EXPECT_FALSE(sheet());
    }
}

// Cancel while the answer is being checked has nothing left to answer; it only closes the sheet.
TEST_F(PasswordPromptTest, CancelWhileCheckingClosesWithoutASecondReply) {
    ask("a.zip", false);
    QTest::keyClicks(field(), "pw");
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(sheet());
    QTest::mouseClick(sheet()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet());
    // The one reply is the submitted password; cancelling adds no nullopt after it.
    EXPECT_EQ(replies.size(), 1u);
}

// The bus answers the password prompt that its caller awaits.
TEST(PasswordPromptFlow, AskPasswordReturnsWhatWasTyped) {
    TestWindow window;
    UIBus bus;
    BusPresentations* presentations = new BusPresentations(window.content(), &bus, {});
    // The sheet is expected on the next line, so the call must get as far as setting the request
    // before the event loop runs again.
    const auto answer = testloop::follow(bus.askPassword("a.zip", false));
    ASSERT_TRUE(presentations->passwordPrompt());
    QTest::keyClicks(presentations->passwordPrompt()->passwordField()->lineEdit(), "pw");
    QTest::keyClick(presentations->passwordPrompt()->passwordField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(runUntilDone(answer).satisfied);
    EXPECT_EQ(*answer->value, "pw");
}

// The flow that asked has gone (its archive was closed): the sheet closes at once without answering,
// and a prompt that waited behind it shows next.
TEST(PasswordPromptFlow, AWithdrawnRequestClosesTheSheetAndTheNextOneShows) {
    TestWindow window;
    UIBus bus;
    BusPresentations* presentations = new BusPresentations(window.content(), &bus, {});
    std::stop_source closedArchive;
    const auto withdrawn = testloop::follow(bus.askPassword("closed.zip", false, closedArchive.get_token()));
    ASSERT_TRUE(presentations->passwordPrompt());
    // request_stop() runs the registered stop callbacks before it returns, so the sheet can be
    // gone by the next line.
    closedArchive.request_stop();
    EXPECT_FALSE(presentations->passwordPrompt());
    ASSERT_TRUE(runUntilDone(withdrawn).satisfied);
    // The awaited result is itself optional, and nullopt in it means that no password was given,
    // the same result as for Cancel below.
    EXPECT_EQ(*withdrawn->value, std::nullopt);

    const auto first = testloop::follow(bus.askPassword("first.zip", false));
    // Asked while the first prompt is open, so it waits; the header still names first.zip.
    const auto second = testloop::follow(bus.askPassword("second.zip", false));
    ASSERT_TRUE(presentations->passwordPrompt());
    EXPECT_EQ(presentations->passwordPrompt()->headerLabel()->text(), "“first.zip” is encrypted");
    QTest::mouseClick(presentations->passwordPrompt()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntilDone(first).satisfied);
    EXPECT_EQ(*first->value, std::nullopt);
    // The waiting prompt may need the event loop before it shows, so it is awaited; the header
    // then tells it apart from the first.
    ASSERT_TRUE(runUntil([&] { return presentations->passwordPrompt() != nullptr; }).satisfied);
    EXPECT_EQ(presentations->passwordPrompt()->headerLabel()->text(), "“second.zip” is encrypted");
    QTest::keyClicks(presentations->passwordPrompt()->passwordField()->lineEdit(), "pw");
    QTest::keyClick(presentations->passwordPrompt()->passwordField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(runUntilDone(second).satisfied);
    EXPECT_EQ(*second->value, "pw");
}
