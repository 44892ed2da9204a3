#include "PasswordPromptAnswer.h"
#include "TestLoop.h"
#include "UIBus.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <stop_token>

using modeltest::answerShownPassword;
using namespace testloop;

namespace {

struct Answered {
    std::optional<QString> answer;
    bool fieldWasEmpty = false; // the request's field when the caller resumed
};

QCoro::Task<Answered> askTextAndLook(UIBus& bus) {
    auto answer = co_await bus.askText("Rename", "old.txt", "Rename");
    co_return Answered{answer, !bus.textRequest()};
}

QCoro::Task<Answered> askPasswordAndLook(UIBus& bus, QString name, bool wrong) {
    auto answer = co_await bus.askPassword(std::move(name), wrong);
    co_return Answered{answer, !bus.passwordRequest()};
}

// What the window's presenter does: clear the field, then reply.
void answerText(UIBus& bus, std::optional<QString> answer) {
    auto request = *bus.textRequest();
    bus.setTextRequest(std::nullopt);
    request.reply(std::move(answer));
}

} // namespace

// The bus delivers the answer as given: it neither trims nor checks it, and none means Cancel.
TEST(UIBusPrompt, TheCallerReceivesTheAnswerUnchangedAfterTheFieldWasCleared) {
    const std::optional<QString> answers[] = {QString("new name.txt"), QString(""), QString("  padded "),
                                              std::nullopt};
    for (const auto& answer : answers) {
        UIBus bus;
        auto settled = follow(askTextAndLook(bus));
        ASSERT_TRUE(bus.textRequest());
        EXPECT_EQ(bus.textRequest()->title, "Rename");
        EXPECT_EQ(bus.textRequest()->initial, "old.txt");
        EXPECT_EQ(bus.textRequest()->action, "Rename");

        answerText(bus, answer);
        EXPECT_FALSE(settled->done) << "the caller resumes from the event loop, not inside reply";
        const LoopRun run = runUntilDone(settled);
        ASSERT_TRUE(run.satisfied);
        EXPECT_EQ(settled->value->answer, answer);
        EXPECT_TRUE(settled->value->fieldWasEmpty);
    }
}

TEST(UIBusPrompt, APasswordPromptCarriesItsArchiveAndOnlyTheFirstReplyCounts) {
    UIBus bus;
    auto settled = follow(askPasswordAndLook(bus, "secret.zip", true));
    ASSERT_TRUE(bus.passwordRequest());
    EXPECT_EQ(bus.passwordRequest()->name, "secret.zip");
    EXPECT_TRUE(bus.passwordRequest()->wrong);

    auto request = *bus.passwordRequest();
    answerShownPassword(bus, QString("hunter2"));
    request.reply(QString("second"));
    request.reply(std::nullopt);
    const LoopRun run = runUntilDone(settled);
    ASSERT_TRUE(run.satisfied);
    EXPECT_EQ(settled->value->answer, QString("hunter2"));
    runFor(20ms); // a second resumption would crash or be caught by the sanitizers here
}

// Two flows asking for passwords at once (a window and a file-manager service): the later prompt waits
// until the one shown is answered, then shows; neither caller loses its prompt.
TEST(UIBusPrompt, APasswordPromptWaitsUntilTheOneShownIsAnswered) {
    UIBus bus;
    auto window = follow(askPasswordAndLook(bus, "a.zip", false));
    auto service = follow(askPasswordAndLook(bus, "b.rar", true));
    auto third = follow(askPasswordAndLook(bus, "c.7z", false));
    runFor(20ms); // proves that the later prompts do not replace the one shown
    ASSERT_TRUE(bus.passwordRequest());
    EXPECT_EQ(bus.passwordRequest()->name, "a.zip");
    EXPECT_FALSE(window->done);

    answerShownPassword(bus, QString("first"));
    ASSERT_TRUE(runUntilDone(window).satisfied);
    EXPECT_EQ(window->value->answer, QString("first"));
    ASSERT_TRUE(runUntil([&] { return bus.passwordRequest().has_value(); }).satisfied);
    EXPECT_EQ(bus.passwordRequest()->name, "b.rar");
    EXPECT_TRUE(bus.passwordRequest()->wrong);
    EXPECT_FALSE(service->done);

    answerShownPassword(bus, std::nullopt);
    ASSERT_TRUE(runUntilDone(service).satisfied);
    EXPECT_EQ(service->value->answer, std::nullopt);
    ASSERT_TRUE(runUntil([&] { return bus.passwordRequest().has_value(); }).satisfied);
    EXPECT_EQ(bus.passwordRequest()->name, "c.7z");
    answerShownPassword(bus, QString("third"));
    ASSERT_TRUE(runUntilDone(third).satisfied);
    EXPECT_EQ(third->value->answer, QString("third"));
}

// A prompt whose asker has gone (its archive was closed) leaves the bus, shown or still waiting, and its
// caller goes on as cancelled; the prompts behind it move up.
TEST(UIBusPrompt, AWithdrawnPasswordPromptLeavesTheBusAndIsAnsweredWithNone) {
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "waiting");
        UIBus bus;
        std::stop_source shownAsker;
        std::stop_source waitingAsker;
        auto first = follow(bus.askPassword("a.zip", false, shownAsker.get_token()));
        auto second = follow(bus.askPassword("b.zip", false, waitingAsker.get_token()));
        auto third = follow(bus.askPassword("c.zip", false));
        (shown ? shownAsker : waitingAsker).request_stop();
        EXPECT_EQ(bus.passwordRequest().has_value(), !shown) << "a shown prompt leaves the bus at once";
        auto& withdrawn = shown ? first : second;
        ASSERT_TRUE(runUntilDone(withdrawn).satisfied);
        EXPECT_EQ(*withdrawn->value, std::nullopt);

        for (const QString& next : shown ? QStringList{"b.zip", "c.zip"} : QStringList{"a.zip", "c.zip"}) {
            ASSERT_TRUE(runUntil([&] { return bus.passwordRequest().has_value(); }).satisfied);
            EXPECT_EQ(bus.passwordRequest()->name, next);
            answerShownPassword(bus, next);
        }
        ASSERT_TRUE(runUntilDone(third).satisfied);
        EXPECT_EQ(*third->value, QString("c.zip"));
    }

    // An asker that has already gone asks for nothing.
    UIBus bus;
    std::stop_source gone;
    gone.request_stop();
    auto late = follow(bus.askPassword("late.zip", false, gone.get_token()));
    EXPECT_FALSE(bus.passwordRequest());
    ASSERT_TRUE(runUntilDone(late).satisfied);
    EXPECT_EQ(*late->value, std::nullopt);
}

TEST(UIBusPrompt, AReplacedTextPromptIsAnsweredWithNone) {
    UIBus bus;
    auto first = follow(askTextAndLook(bus));
    const QUuid firstId = bus.textRequest()->id;
    auto second = follow(askTextAndLook(bus));
    EXPECT_NE(bus.textRequest()->id, firstId);

    ASSERT_TRUE(runUntilDone(first).satisfied);
    EXPECT_EQ(first->value->answer, std::nullopt);
    answerText(bus, QString("Folder"));
    ASSERT_TRUE(runUntilDone(second).satisfied);
    EXPECT_EQ(second->value->answer, QString("Folder"));
}

// Alerts take turns as password prompts do: one published while another is shown waits until that one
// is dismissed, and comes after those published before it; an alert already shown or waiting is not
// shown twice.
TEST(UIBusPrompt, AnAlertWaitsUntilTheOneShownIsDismissed) {
    UIBus bus;
    QStringList shown; // the titles, in the order the bus published them
    QObject::connect(&bus, &UIBus::alertChanged, [&] {
        if (bus.alert())
            shown << bus.alert()->title;
    });
    const auto alertInfo = [](const char* title) {
        return UIBus::AlertInfo{QUuid::createUuid(), title, QStringLiteral("message")};
    };
    bus.setAlert(alertInfo("Extracted with warnings"));
    bus.setAlert(alertInfo("Missing Parts"));
    bus.setAlert(alertInfo("Extracted with warnings")); // the same texts as the one shown
    bus.setAlert(alertInfo("Missing Parts"));           // the same texts as one waiting
    ASSERT_TRUE(bus.alert());
    EXPECT_EQ(bus.alert()->title, "Extracted with warnings");

    bus.setAlert(std::nullopt); // dismissed
    EXPECT_FALSE(bus.alert()) << "the next one comes from the event loop";
    bus.setAlert(alertInfo("Can’t Open")); // published before the waiting one is shown: after it
    ASSERT_TRUE(runUntil([&] { return bus.alert().has_value(); }).satisfied);
    EXPECT_EQ(bus.alert()->title, "Missing Parts");
    bus.setAlert(std::nullopt);
    ASSERT_TRUE(runUntil([&] { return bus.alert().has_value(); }).satisfied);
    EXPECT_EQ(bus.alert()->title, "Can’t Open");
    bus.setAlert(std::nullopt);
    runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(bus.alert());
    EXPECT_EQ(shown, (QStringList{"Extracted with warnings", "Missing Parts", "Can’t Open"}));
}
