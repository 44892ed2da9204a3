/*
 * Drives the text prompt from both ends: a test puts a text request on the bus, BusPresentations
 * shows a prompt for it, and simulated keys and clicks answer it. The reply comes back through the
 * request's callback, which the fixture records together with whether the bus had already dropped
 * the request. A prompt exists only while its request is open, so the tests look it up anew after
 * each ask.
 */
#include "UiTestSupport.h"
#include "bus/BusPresentations.h"
#include "bus/TextPrompt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace uitest;

namespace {

class TextPromptTest : public testing::Test {
protected:
    void ask(const QString& title, const QString& initial, const QString& action) {
        bus.setTextRequest(UIBus::TextRequest{QUuid::createUuid(), title, initial, action,
                                              [this](std::optional<QString> answer) {
                                                  replies.push_back(answer);
                                                  // Sticky: a single reply that arrives while the
                                                  // request is still set turns this false for the rest
                                                  // of the test. Clearing first matters to a caller
                                                  // that asks again from its reply, whose new request
                                                  // would otherwise be wiped.
                                                  fieldClearedBeforeReply &= !bus.textRequest();
                                              }});
    }
    TextPrompt* prompt() { return presentations->textPrompt(); }

    TestWindow window;
    UIBus bus;
    // Declared after window and bus, because members are initialized in declaration order and this
    // one uses both.
    BusPresentations* presentations = new BusPresentations(window.content(), &bus, {});
    std::vector<std::optional<QString>> replies;
    bool fieldClearedBeforeReply = true;
};

} // namespace

TEST_F(TextPromptTest, ShowsTheRequestAsPlainText) {
    ask("Rename “<b>a</b>.txt”", "<b>a</b>.txt", "Save & Rename");
    ASSERT_TRUE(prompt());
    EXPECT_EQ(prompt()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(prompt()->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(prompt()->titleLabel()->text(), "Rename “<b>a</b>.txt”");
    EXPECT_EQ(prompt()->field()->text(), "<b>a</b>.txt");
    EXPECT_EQ(prompt()->field()->placeholderText(), "Name");
    // A button takes a single & as the mark of a shortcut key, so the prompt has to double it to
    // show one.
    EXPECT_EQ(prompt()->actionButton()->text(), "Save && Rename");
    EXPECT_EQ(prompt()->cancelButton()->text(), "Cancel");
}

// What the field holds when the user confirms, and what the caller receives: an empty field is still
// an answer (the caller says that a name is needed), unlike Cancel.
TEST_F(TextPromptTest, ConfirmingRepliesTheTrimmedText) {
    // Only the ends are trimmed: the space inside "x y" stays. Blank input gives an empty string,
    // not nullopt.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {"  New Folder \n", "New Folder"}, {"   ", ""}, {"", ""}, {"\tx y\t", "x y"}};
    // Return and the button must behave alike, so each of the four texts goes through both.
    for (const bool useReturn : {true, false})
        for (const auto& [typed, expected] : cases) {
            SCOPED_TRACE(typed.toStdString() + (useReturn ? " (Return)" : " (button)"));
            replies.clear();
            ask("New Folder", "untitled folder", "Create");
            ASSERT_TRUE(prompt());
            prompt()->field()->setText(typed);
            if (useReturn)
                QTest::keyClick(prompt()->field(), Qt::Key_Return);
            else
                QTest::mouseClick(prompt()->actionButton(), Qt::LeftButton);
            // Exactly one reply for each confirmation; the assertion also guards replies[0].
            ASSERT_EQ(replies.size(), 1u);
            EXPECT_EQ(replies[0], expected);
            EXPECT_TRUE(fieldClearedBeforeReply);
            EXPECT_FALSE(prompt());
        }
}

TEST_F(TextPromptTest, CancelAndEscapeReplyNone) {
    for (const bool escape : {false, true}) {
        replies.clear();
        ask("Rename", "a.txt", "Rename");
        ASSERT_TRUE(prompt());
        if (escape)
            QTest::keyClick(prompt()->field(), Qt::Key_Escape);
        else
            QTest::mouseClick(prompt()->cancelButton(), Qt::LeftButton);
        ASSERT_EQ(replies.size(), 1u) << escape;
        EXPECT_EQ(replies[0], std::nullopt);
        EXPECT_FALSE(prompt());
    }
}

TEST_F(TextPromptTest, ASecondPromptStartsWithItsOwnText) {
    ask("Rename", "first.txt", "Rename");
    // The keys go in without clearing the field first. The reply is "edited" and not
    // "first.txtedited" because the initial text starts out selected and typing replaces it.
    QTest::keyClicks(prompt()->field(), "edited");
    QTest::keyClick(prompt()->field(), Qt::Key_Return);
    ask("Rename", "second.txt", "Rename");
    ASSERT_TRUE(prompt());
    EXPECT_EQ(prompt()->field()->text(), "second.txt");
    // The whole name is selected, its extension included.
    EXPECT_EQ(prompt()->field()->selectedText(), "second.txt");
    EXPECT_EQ(replies, (std::vector<std::optional<QString>>{"edited"}));
}
