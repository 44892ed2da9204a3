#include "ArchiveSession.h"
#include "BusScript.h"
#include "TestLoop.h"
#include "TestSupport.h"
#include "UnwrittenPipe.h"
#include "Uuid.h"
#include "WriterInChild.h"

#include <gtest/gtest.h>

using namespace modeltest;
using namespace testloop;
using namespace testsupport;

namespace {

class ArchiveSessionLoad : public testing::Test {
protected:
    // An encrypted ZIP written as a stream (sizes after the data) whose central directory is lost:
    // libarchive can only step over each entry by decrypting it, so even listing needs the password.
    fs::path encryptedStreamZip() {
        if (!hasTool("7zz") || !hasTool("python3"))
            return {};
        const fs::path whole = dir / "whole.zip";
        const fs::path archive = dir / "locked.zip";
        makeUntilZipCryptoRefuses([&] { writeEncryptedZipWithoutDirectory(whole, archive, "right"); }, whole,
                                  "secret.txt", "guess");
        return archive;
    }

    TempDir dir;
    UIBus bus;
    BusScript user{bus};
};

} // namespace

TEST_F(ArchiveSessionLoad, PublishesListingThenRootThenRevision) {
    writeArchive(dir / "a.zip",
                 {Entry::dir("docs"), Entry::file("docs/a.txt", "alpha"), Entry::file("b.txt", "b")});
    const auto session = ArchiveSession::create(dir / "a.zip", std::nullopt, bus);
    EXPECT_EQ(session->displayName(), "a.zip");
    EXPECT_EQ(session->root()->children().size(), 0u);

    std::vector<std::string> order;
    QObject::connect(session.get(), &ArchiveSession::listingChanged, [&] { order.push_back("listing"); });
    QObject::connect(session.get(), &ArchiveSession::rootChanged, [&] {
        order.push_back("root");
        EXPECT_TRUE(session->listing()) << "root is published after its listing";
    });
    QObject::connect(session.get(), &ArchiveSession::revisionChanged, [&] { order.push_back("revision"); });
    auto loading = follow(session->load());
    EXPECT_TRUE(session->isLoading());
    ASSERT_TRUE(runUntilDone(loading, std::chrono::seconds(30)).satisfied);

    EXPECT_EQ(order, (std::vector<std::string>{"listing", "root", "revision"}));
    EXPECT_FALSE(session->isLoading());
    EXPECT_EQ(session->revision(), 1);
    EXPECT_EQ(session->listing()->fileCount, 2);
    EXPECT_EQ(session->listing()->folderCount, 1);
    EXPECT_NE(session->root()->find("docs/a.txt"), nullptr);
    EXPECT_TRUE(session->canEdit());
    EXPECT_TRUE(user.operations.empty()) << "a load shows no overlay";
}

// An edit killed while its new archive waited beside the old one under a hidden name left that copy;
// opening the archive removes it, while the copy of an edit that still runs stays.
TEST_F(ArchiveSessionLoad, OpeningRemovesTheCopyAKilledEditLeftBesideTheArchive) {
    writeArchive(dir / "a.zip", {Entry::file("a.txt", "alpha")});
    const std::string killed = ".ombrix-" + ArchiveEngine::newUuid() + "-a.zip";
    const std::string running = ".ombrix-" + ArchiveEngine::newUuid() + "-a.zip";
    const auto killedEdit = writerInChild(dir / killed);
    const auto runningEdit = writerInChild(dir / running);
    ASSERT_TRUE(killedEdit->paused() && runningEdit->paused());
    killedEdit->kill();

    const auto session = ArchiveSession::create(dir / "a.zip", std::nullopt, bus);
    await(session->load());

    ASSERT_TRUE(session->listing());
    EXPECT_EQ(sortedNamesIn(dir.path()), (std::vector<std::string>{running, "a.zip"}));
}

// The first prompt is not marked wrong; a wrong answer is kept at once and tried; the next prompt is
// marked wrong; a cancel there leaves the session waiting for a password, still holding the last answer.
TEST_F(ArchiveSessionLoad, PromptsAgainMarkedWrongAfterAWrongPassword) {
    const fs::path archive = encryptedStreamZip();
    if (archive.empty())
        GTEST_SKIP() << "7zz or python3 is not installed";
    const auto session = ArchiveSession::create(archive, QString("Locked"), bus);
    user.answerPassword(QString("guess"));
    user.answerPassword(std::nullopt);
    await(session->load());

    ASSERT_EQ(user.passwordPrompts.size(), 2u);
    EXPECT_EQ(user.passwordPrompts[0].name, "Locked");
    EXPECT_FALSE(user.passwordPrompts[0].wrong);
    EXPECT_TRUE(user.passwordPrompts[1].wrong);
    EXPECT_EQ(session->password(), std::optional<std::string>("guess"));
    EXPECT_TRUE(session->needsPassword());
    EXPECT_FALSE(session->isLoading());
    EXPECT_EQ(session->revision(), 0);
}

TEST_F(ArchiveSessionLoad, ACancelledOrEmptyAnswerLeavesTheSessionWaitingForAPassword) {
    const fs::path archive = encryptedStreamZip();
    if (archive.empty())
        GTEST_SKIP() << "7zz is not installed";
    for (const std::optional<QString>& answer : {std::optional<QString>(), std::optional<QString>("")}) {
        const auto session = ArchiveSession::create(archive, std::nullopt, bus);
        user.answerPassword(answer);
        await(session->load());
        EXPECT_TRUE(session->needsPassword());
        EXPECT_FALSE(session->isLoading());
        EXPECT_FALSE(session->listing());
        EXPECT_FALSE(session->loadError());
        EXPECT_FALSE(session->password());
        EXPECT_TRUE(user.alerts.empty());
    }
}

// A session closed while its load prompt is up (its window was closed) takes the prompt away, and the
// load ends without a listing.
TEST_F(ArchiveSessionLoad, ClosingTheSessionTakesItsPromptAway) {
    const fs::path archive = encryptedStreamZip();
    if (archive.empty())
        GTEST_SKIP() << "7zz or python3 is not installed";
    user.holdPasswordPrompts();
    const auto session = ArchiveSession::create(archive, std::nullopt, bus);
    auto loading = follow(session->load());
    ASSERT_TRUE(
        runUntil([&] { return bus.passwordRequest().has_value(); }, std::chrono::seconds(30)).satisfied);
    session->close();
    EXPECT_FALSE(bus.passwordRequest());
    ASSERT_TRUE(runUntilDone(loading).satisfied);
    EXPECT_FALSE(session->listing());
    EXPECT_FALSE(session->password());
}

TEST_F(ArchiveSessionLoad, AFailureThatIsNotAboutPasswordsIsPublishedAsLoadError) {
    writeFile(dir / "fake.zip", "this is plain text, not an archive");
    const auto session = ArchiveSession::create(dir / "fake.zip", std::nullopt, bus);
    await(session->load());
    ASSERT_TRUE(session->loadError());
    EXPECT_FALSE(session->loadError()->isEmpty());
    EXPECT_FALSE(session->needsPassword());
    EXPECT_EQ(session->revision(), 0);
    EXPECT_FALSE(session->canEdit());

    // A file that is missing: the system's reason and the path, not the library's wording.
    const auto missing = ArchiveSession::create(dir / "gone.zip", std::nullopt, bus);
    await(missing->load());
    ASSERT_TRUE(missing->loadError());
    EXPECT_FALSE(missing->loadError()->contains("filesystem error")) << missing->loadError()->toStdString();
    EXPECT_TRUE(missing->loadError()->contains("gone.zip")) << missing->loadError()->toStdString();
}

// Opening a pipe that nobody writes to would block the listing for good: it is refused at once.
TEST_F(ArchiveSessionLoad, APipeIsRefusedAtOnceWithoutBeingOpened) {
    const UnwrittenPipe pipe(dir / "fifo.zip");
    const auto session = ArchiveSession::create(pipe.path(), std::nullopt, bus);
    const auto started = std::chrono::steady_clock::now();
    await(session->load());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_FALSE(pipe.readerWasBlocked());
    EXPECT_EQ(session->loadError(), QStringLiteral("“fifo.zip” is not a regular file."));
}

// A failed reload keeps the previous listing and tree.
TEST_F(ArchiveSessionLoad, AFailedReloadKeepsThePreviousListing) {
    writeArchive(dir / "a.zip", {Entry::file("a.txt", "alpha")});
    const auto session = ArchiveSession::create(dir / "a.zip", std::nullopt, bus);
    await(session->load());
    const auto listing = session->listing();
    writeFile(dir / "a.zip", "damaged now");
    await(session->load());
    EXPECT_TRUE(session->loadError());
    EXPECT_EQ(session->listing(), listing);
    EXPECT_NE(session->root()->find("a.txt"), nullptr);
    EXPECT_EQ(session->revision(), 1);
}

// Closing a session while its listing runs: the listing stops, nothing is published, and the session
// stays alive for the work that still holds it.
TEST_F(ArchiveSessionLoad, AClosedSessionPublishesNoLateListing) {
    std::vector<Entry> entries;
    for (int i = 0; i < 20000; ++i)
        entries.push_back(Entry::file("f" + std::to_string(i), "x"));
    writeArchive(dir / "many.zip", entries);
    auto session = ArchiveSession::create(dir / "many.zip", std::nullopt, bus);
    std::weak_ptr<ArchiveSession> weak = session;
    int revisions = 0;
    QObject::connect(session.get(), &ArchiveSession::revisionChanged, [&] { ++revisions; });
    auto loading = follow(session->load());
    session->close();
    session.reset();
    ASSERT_TRUE(runUntilDone(loading, std::chrono::seconds(30)).satisfied);
    EXPECT_EQ(revisions, 0);
    EXPECT_TRUE(weak.expired()) << "the session is freed once its work has ended";
}

// A node held across a reload keeps its old tree alive.
TEST_F(ArchiveSessionLoad, ANodeHeldAcrossAReloadStaysValid) {
    writeArchive(dir / "a.zip", {Entry::file("docs/a.txt", "alpha")});
    const auto session = ArchiveSession::create(dir / "a.zip", std::nullopt, bus);
    await(session->load());
    const NodeRef held = nodeRef(session->root(), session->root()->find("docs/a.txt"));
    writeArchive(dir / "a.zip", {Entry::file("other.txt", "x")});
    await(session->load());
    EXPECT_EQ(session->root()->find("docs/a.txt"), nullptr);
    EXPECT_EQ(held->path(), "docs/a.txt");
    EXPECT_EQ(held->parent()->name(), "docs");
}
