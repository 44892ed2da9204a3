#include "EventLoop.h"
#include "UIBus.h"

#include <gtest/gtest.h>

using namespace modeltest;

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

void answerPassword(UIBus& bus, std::optional<QString> answer) {
    auto request = *bus.passwordRequest();
    bus.setPasswordRequest(std::nullopt);
    request.reply(std::move(answer));
}

} // namespace

// The bus delivers the answer as given: it neither trims nor checks it, and none means Cancel.
TEST(UIBusPrompt, TheCallerReceivesTheAnswerUnchangedAfterTheFieldWasCleared) {
    const std::optional<QString> answers[] = {QString("new name.txt"), QString(""), QString("  padded "),
                                              std::nullopt};
    for (const auto& answer : answers) {
        UIBus bus;
        auto settled = settle(askTextAndLook(bus));
        ASSERT_TRUE(bus.textRequest());
        EXPECT_EQ(bus.textRequest()->title, "Rename");
        EXPECT_EQ(bus.textRequest()->initial, "old.txt");
        EXPECT_EQ(bus.textRequest()->action, "Rename");

        answerText(bus, answer);
        EXPECT_FALSE(settled->done) << "the caller resumes from the event loop, not inside reply";
        const LoopRun run = waitUntilSettled(settled);
        ASSERT_TRUE(run.satisfied);
        EXPECT_EQ(settled->value->answer, answer);
        EXPECT_TRUE(settled->value->fieldWasEmpty);
    }
}

TEST(UIBusPrompt, APasswordPromptCarriesItsArchiveAndOnlyTheFirstReplyCounts) {
    UIBus bus;
    auto settled = settle(askPasswordAndLook(bus, "secret.zip", true));
    ASSERT_TRUE(bus.passwordRequest());
    EXPECT_EQ(bus.passwordRequest()->name, "secret.zip");
    EXPECT_TRUE(bus.passwordRequest()->wrong);

    auto request = *bus.passwordRequest();
    answerPassword(bus, QString("hunter2"));
    request.reply(QString("second"));
    request.reply(std::nullopt);
    const LoopRun run = waitUntilSettled(settled);
    ASSERT_TRUE(run.satisfied);
    EXPECT_EQ(settled->value->answer, QString("hunter2"));
    runEventsFor(20ms); // a second resumption would crash or be caught by the sanitizers here
}

// Two flows asking at once: the newer request replaces the older one on screen, and the older one's
// caller goes on as if cancelled instead of waiting forever.
TEST(UIBusPrompt, AReplacedPasswordPromptIsAnsweredWithNone) {
    UIBus bus;
    auto window = settle(askPasswordAndLook(bus, "a.zip", false));
    auto service = settle(askPasswordAndLook(bus, "b.rar", false));
    ASSERT_TRUE(bus.passwordRequest());
    EXPECT_EQ(bus.passwordRequest()->name, "b.rar");

    const LoopRun first = waitUntilSettled(window);
    ASSERT_TRUE(first.satisfied);
    EXPECT_EQ(window->value->answer, std::nullopt);
    EXPECT_FALSE(service->done);
    EXPECT_GT(first.turns, 0);

    answerPassword(bus, QString("pw"));
    ASSERT_TRUE(waitUntilSettled(service).satisfied);
    EXPECT_EQ(service->value->answer, QString("pw"));
}

TEST(UIBusPrompt, AReplacedTextPromptIsAnsweredWithNone) {
    UIBus bus;
    auto first = settle(askTextAndLook(bus));
    const QUuid firstId = bus.textRequest()->id;
    auto second = settle(askTextAndLook(bus));
    EXPECT_NE(bus.textRequest()->id, firstId);

    ASSERT_TRUE(waitUntilSettled(first).satisfied);
    EXPECT_EQ(first->value->answer, std::nullopt);
    answerText(bus, QString("Folder"));
    ASSERT_TRUE(waitUntilSettled(second).satisfied);
    EXPECT_EQ(second->value->answer, QString("Folder"));
}
