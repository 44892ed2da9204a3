#include "ArchiveSession.h"
#include "BusScript.h"
#include "TempRoot.h"
#include "TestLoop.h"
#include "TestSupport.h"
#include "ZipCentralDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using namespace modeltest;
using namespace testloop;
using namespace testsupport;

namespace {

class ArchiveSessionEdit : public testing::Test {
protected:
    std::shared_ptr<ArchiveSession> loaded(const fs::path& archive) {
        auto session = ArchiveSession::create(archive, std::nullopt, bus);
        await(session->load());
        return session;
    }

    static std::vector<std::string> pathsIn(const fs::path& archive, const std::string& password = {}) {
        std::vector<std::string> paths;
        for (const Entry& entry : readArchive(archive, password))
            paths.push_back(entry.path);
        std::ranges::sort(paths);
        return paths;
    }

    QCoro::Task<bool> deleteEntry(ArchiveSession& session, std::string path) {
        return session.modify("Deleting", {std::move(path)}, {}, {}, "", {});
    }

    TempDir dir;
    UIBus bus;
    BusScript user{bus};
};

// A peer tool's command that writes "L.zip" from a.txt and b.txt with the password 'right horse'.
struct PeerEncryption {
    const char* name;
    const char* command;
    bool zipCrypto; // a wrong guess passes ZipCrypto's one-byte check now and then
};

const PeerEncryption peerEncryptions[] = {
    {"AES-256", "7zz a -bd -tzip -mem=AES256 -p'right horse' L.zip a.txt b.txt >/dev/null", false},
    {"ZipCrypto", "zip -q -P 'right horse' L.zip a.txt b.txt", true},
};

// An edit of "L.zip" in `dir` (where new.txt waits to be added), and the files the archive then holds
// with their contents.
struct PasswordEdit {
    const char* name;
    QCoro::Task<bool> (*run)(ArchiveSession& session, fs::path dir);
    std::vector<std::pair<std::string, std::string>> files;
};

const PasswordEdit passwordEdits[] = {
    {"Delete",
     [](ArchiveSession& session, fs::path) -> QCoro::Task<bool> {
         auto deleting = session.modify("Deleting", {"a.txt"}, {}, {}, "", {});
         co_return co_await std::move(deleting);
     },
     {{"b.txt", "beta"}}},
    {"Add",
     [](ArchiveSession& session, fs::path dir) -> QCoro::Task<bool> {
         auto adding = session.modify("Adding 1 item", {}, {}, {dir / "new.txt"}, "", {});
         co_return co_await std::move(adding);
     },
     {{"a.txt", "alpha"}, {"b.txt", "beta"}, {"new.txt", "new"}}},
    {"New Folder",
     [](ArchiveSession& session, fs::path) -> QCoro::Task<bool> {
         auto creating = session.modify("Creating folder", {}, {}, {}, "", {"fresh"});
         co_return co_await std::move(creating);
     },
     {{"a.txt", "alpha"}, {"b.txt", "beta"}}},
};

// The data of `entry` as bsdtar reads it with `password`; none when it refuses.
std::optional<std::string> peerRead(const fs::path& archive, const std::string& entry,
                                    const std::string& password) {
    const CommandResult read = run("bsdtar --passphrase " + shellQuoted(password) + " -xOf " +
                                   shellQuoted(archive) + " " + shellQuoted(entry) + " 2>/dev/null");
    if (read.exitCode != 0)
        return std::nullopt;
    return read.output;
}

} // namespace

// After a successful edit the new listing is published (revision up by one) before modify returns.
TEST_F(ArchiveSessionEdit, AnEditRewritesAndReloadsBeforeReturning) {
    writeArchive(dir / "a.zip", {Entry::file("a.txt", "alpha"), Entry::file("b.txt", "beta")});
    writeFile(dir / "new.txt", "new");
    const auto session = loaded(dir / "a.zip");
    const bool edited = await(session->modify("Adding 1 item", {"a.txt"}, {{"b.txt", "c.txt"}},
                                              {dir / "new.txt"}, "docs", {"empty"}));
    ASSERT_TRUE(edited);
    EXPECT_EQ(session->revision(), 2);
    EXPECT_NE(session->root()->find("docs/new.txt"), nullptr);
    EXPECT_NE(session->root()->find("c.txt"), nullptr);
    EXPECT_EQ(session->root()->find("a.txt"), nullptr);
    EXPECT_EQ(pathsIn(dir / "a.zip"), (std::vector<std::string>{"c.txt", "docs/", "docs/new.txt", "empty/"}));
    EXPECT_EQ(user.operations, std::vector<QString>{"Adding 1 item"});
}

// The session publishes an edit from its start (before the edit check) until the reloaded listing is
// published, and the rewrite behind the overlay as an operation that runs.
TEST_F(ArchiveSessionEdit, AnEditIsPublishedFromItsStartUntilItsReloadIsPublished) {
    writeArchive(dir / "a.zip", {Entry::file("a.txt", "alpha"), Entry::file("b.txt", "beta")});
    const auto session = loaded(dir / "a.zip");
    std::vector<std::string> changes;
    QObject::connect(session.get(), &ArchiveSession::editingChanged, [&] {
        changes.push_back((session->isEditing() ? "editing at revision " : "edited at revision ") +
                          std::to_string(session->revision()));
    });
    QObject::connect(session.get(), &ArchiveSession::busyChanged,
                     [&] { changes.push_back(session->isBusy() ? "busy" : "idle"); });
    auto deleting = deleteEntry(*session, "a.txt");
    EXPECT_TRUE(session->isEditing()) << "the edit check has begun";
    EXPECT_TRUE(await(std::move(deleting)));
    EXPECT_EQ(changes,
              (std::vector<std::string>{"editing at revision 1", "busy", "idle", "edited at revision 2"}));
}

// A set of several parts is read as one archive but never rewritten; a lone file named like a first
// part is an ordinary archive.
TEST_F(ArchiveSessionEdit, AMultiPartSetCannotBeEdited) {
    writeArchive(dir / "set.zip", {Entry::file("a.txt", randomBytes(600))});
    const auto parts = splitByHand(dir / "set.zip", 200);
    ASSERT_GT(parts.size(), 1u);
    writeArchive(dir / "lone.zip.001", {Entry::file("a.txt", "alpha")});
    const auto set = loaded(parts.front());
    const auto lone = loaded(dir / "lone.zip.001");
    EXPECT_TRUE(set->isMultiPart());
    EXPECT_FALSE(set->canEdit());
    EXPECT_FALSE(lone->isMultiPart());
    EXPECT_TRUE(lone->canEdit());
}

// An edit leaves the entries it keeps as they were: stored ones stay stored.
TEST_F(ArchiveSessionEdit, AnEditKeepsHowTheOtherEntriesAreCompressed) {
    writeArchive(dir / "a.zip",
                 {Entry::file("a.txt", std::string(4000, 'a')), Entry::file("b.txt", std::string(4000, 'b'))},
                 {"zip", "", "zip:compression=store", ""});
    const auto session = loaded(dir / "a.zip");
    ASSERT_TRUE(await(deleteEntry(*session, "b.txt")));
    EXPECT_EQ(zipMethodsInReadingOrder(dir / "a.zip"), std::vector<uint16_t>{0});
}

TEST_F(ArchiveSessionEdit, AFailedEditLeavesArchiveListingAndRevisionUnchanged) {
    writeArchive(dir / "a.zip", {Entry::file("a.txt", "alpha")});
    const auto before = readFile(dir / "a.zip");
    const auto session = loaded(dir / "a.zip");
    const auto listing = session->listing();
    EXPECT_FALSE(await(session->modify("Adding 1 item", {}, {}, {dir / "missing.txt"}, "", {})));
    EXPECT_EQ(readFile(dir / "a.zip"), before);
    EXPECT_EQ(session->listing(), listing);
    EXPECT_EQ(session->revision(), 1);
    ASSERT_EQ(user.alerts.size(), 1u);
    EXPECT_EQ(user.alerts[0].title, "Error");
}

// A file added where the archive holds a folder of its name is refused in an alert that names it.
TEST_F(ArchiveSessionEdit, AFileAddedOverAFolderIsRefusedInAnAlert) {
    writeArchive(dir / "a.zip",
                 {Entry::dir("x/"), Entry::file("x/a.txt", "a"), Entry::file("other.txt", "o")});
    writeFile(dir / "add" / "x", "a file named x");
    const auto before = readFile(dir / "a.zip");
    const auto session = loaded(dir / "a.zip");
    EXPECT_FALSE(await(session->modify("Adding 1 item", {}, {}, {dir / "add" / "x"}, "", {})));
    EXPECT_EQ(readFile(dir / "a.zip"), before);
    ASSERT_EQ(user.alerts.size(), 1u);
    EXPECT_EQ(user.alerts[0].message, QStringLiteral("The archive already holds a folder named “x”."));
}

TEST_F(ArchiveSessionEdit, AReadOnlyFormatIsRefusedBeforeAnyOverlay) {
    writeArchive(dir / "notes.txt.gz", {Entry::file("notes.txt", "text")}, spec("raw", "gzip"));
    const auto session = loaded(dir / "notes.txt.gz");
    EXPECT_FALSE(session->canEdit());
    EXPECT_FALSE(await(deleteEntry(*session, "notes.txt")));
    ASSERT_EQ(user.alerts.size(), 1u);
    EXPECT_EQ(user.alerts[0].title, "Read-only format");
    EXPECT_EQ(user.alerts[0].message,
              "RAW + GZIP archives can be opened and extracted, but not modified. Use "
              "Convert to save a ZIP or 7Z copy.");
    EXPECT_TRUE(user.operations.empty());
}

// A file that lost its write permission after it was loaded: the edit that reaches the writing is
// refused there, with the same words, and the archive keeps its bytes. A peer's ZIP.
TEST_F(ArchiveSessionEdit, AFileProtectedAfterLoadingIsRefusedByTheWrite) {
    if (!hasTool("zip"))
        GTEST_SKIP() << "zip is not installed";
    writeFile(dir / "a.txt", "alpha");
    writeFile(dir / "b.txt", "beta");
    ASSERT_EQ(run("cd " + shellQuoted(dir.path()) + " && zip -q p.zip a.txt b.txt").exitCode, 0);
    const auto session = loaded(dir / "p.zip");
    EXPECT_TRUE(session->canEdit());
    fs::permissions(dir / "p.zip", fs::perms::owner_read);
    const std::string before = readFile(dir / "p.zip");
    EXPECT_FALSE(await(deleteEntry(*session, "a.txt")));
    ASSERT_EQ(user.alerts.size(), 1u);
    EXPECT_EQ(user.alerts[0].message, "Read-only file: you don’t have permission to change “p.zip”.");
    EXPECT_EQ(readFile(dir / "p.zip"), before);
    EXPECT_EQ(session->revision(), 1);
}

// An encrypted ZIP without a stored password: the prompt comes first; Cancel ends before any write.
// The password typed there is kept at once; with it the edit goes through.
TEST_F(ArchiveSessionEdit, AnEncryptedArchiveAsksForItsPasswordFirst) {
    writeArchive(dir / "s.zip", {Entry::file("a.txt", "alpha"), Entry::file("b.txt", "beta")},
                 spec("zip", "", "zip:encryption=aes256", "pw"));
    const auto before = readFile(dir / "s.zip");
    const auto session = loaded(dir / "s.zip");
    EXPECT_FALSE(await(deleteEntry(*session, "a.txt")));
    EXPECT_EQ(user.passwordPrompts.size(), 1u);
    EXPECT_TRUE(user.operations.empty());
    EXPECT_EQ(readFile(dir / "s.zip"), before);

    user.answerPassword(QString("pw"));
    EXPECT_TRUE(await(deleteEntry(*session, "a.txt")));
    EXPECT_EQ(session->password(), std::optional<std::string>("pw"));
    EXPECT_EQ(pathsIn(dir / "s.zip", "pw"), std::vector<std::string>{"b.txt"});
}

// An archive opened through a symbolic link: the edit goes to the real file and the link stays a link.
TEST_F(ArchiveSessionEdit, AnEditThroughALinkChangesTheLinkedArchive) {
    writeArchive(dir / "real.zip", {Entry::file("a.txt", "alpha"), Entry::file("b.txt", "beta")});
    fs::create_symlink(dir / "real.zip", dir / "link.zip");
    const auto session = loaded(dir / "link.zip");
    ASSERT_TRUE(await(deleteEntry(*session, "a.txt")));
    EXPECT_TRUE(fs::is_symlink(dir / "link.zip"));
    EXPECT_EQ(pathsIn(dir / "real.zip"), std::vector<std::string>{"b.txt"});
    EXPECT_EQ(session->root()->find("a.txt"), nullptr);
}

// Two edits of one file at once: the second is refused (it would start from the old file and undo the
// first); every open session of the file shows the edit afterwards.
TEST_F(ArchiveSessionEdit, OneWriteAtATimePerFileAndEverySessionOfItReloads) {
    // Large enough that the first rewrite is still running when the second edit asks.
    writeArchive(dir / "a.zip",
                 {Entry::file("a.txt", "alpha"), Entry::file("b.txt", "beta"),
                  Entry::file("big.bin", randomBytes(96 << 20))},
                 spec("zip", "", "zip:compression=store"));
    const auto first = loaded(dir / "a.zip");
    const auto second = loaded(dir / "a.zip");
    bool rewriting = false;
    QObject::connect(&bus, &UIBus::operationChanged, [&] { rewriting = rewriting || bus.operation(); });
    auto deletingA = follow(deleteEntry(*first, "a.txt"));
    ASSERT_TRUE(runUntil([&] { return rewriting; }).satisfied);
    EXPECT_FALSE(await(deleteEntry(*second, "b.txt")));
    ASSERT_TRUE(runUntilDone(deletingA, std::chrono::seconds(60)).satisfied);
    EXPECT_TRUE(*deletingA->value);
    ASSERT_EQ(user.alerts.size(), 1u);
    EXPECT_TRUE(user.alerts[0].message.contains("another operation"));
    EXPECT_EQ(pathsIn(dir / "a.zip"), (std::vector<std::string>{"b.txt", "big.bin"}));
    ASSERT_TRUE(runUntil([&] { return second->revision() == 2; }, std::chrono::seconds(60)).satisfied);
    EXPECT_EQ(second->root()->find("a.txt"), nullptr);

    // Once the first write has ended, the file can be written again.
    EXPECT_TRUE(await(deleteEntry(*second, "b.txt")));
}

// Another program saves the archive while an edit runs (a new file renamed over it, as zip does): the
// edit saves nothing, says so, and the window shows the archive as the other program left it.
TEST_F(ArchiveSessionEdit, AnArchiveChangedByAnotherProgramDuringAnEditIsReloadedWithTheAlert) {
    // Large enough that the rewrite is still running when its first progress report has arrived.
    writeArchive(dir / "race.zip",
                 {Entry::file("big.bin", randomBytes(96 << 20)), Entry::file("del.txt", "delete me")},
                 spec("zip", "", "zip:compression=store"));
    writeArchive(dir / "other.zip", {Entry::file("new.txt", "from the other program")});
    const std::string others = readFile(dir / "other.zip");
    const auto session = loaded(dir / "race.zip");
    bool replaced = false;
    QObject::connect(&bus, &UIBus::operationChanged, [&] {
        if (const auto operation = bus.operation())
            QObject::connect(operation.get(), &RunningOperation::progressChanged, [&] {
                if (!std::exchange(replaced, true))
                    fs::rename(dir / "other.zip", dir / "race.zip");
            });
    });
    auto deleting = follow(deleteEntry(*session, "del.txt"));
    ASSERT_TRUE(runUntilDone(deleting, std::chrono::seconds(60)).satisfied);
    ASSERT_TRUE(replaced);
    EXPECT_FALSE(*deleting->value);
    ASSERT_EQ(user.alerts.size(), 1u);
    EXPECT_EQ(user.alerts[0].message,
              "“race.zip” was changed by another program while it was being edited. Nothing was saved.");
    EXPECT_TRUE(readFile(dir / "race.zip") == others);
    EXPECT_EQ(session->revision(), 2);
    EXPECT_NE(session->root()->find("new.txt"), nullptr);
    EXPECT_EQ(session->root()->find("big.bin"), nullptr);
}

// An archive opened from inside another lives in the temporary root: editing it would change a copy.
TEST_F(ArchiveSessionEdit, ANestedArchiveCannotBeEdited) {
    const fs::path nested = tempRoot() / "view-NESTED01" / "inner.zip";
    fs::create_directories(nested.parent_path());
    writeArchive(nested, {Entry::file("a.txt", "alpha")});
    const auto before = readFile(nested);
    const auto session = loaded(nested);
    EXPECT_FALSE(session->canEdit());
    writeFile(dir / "new.txt", "new");
    EXPECT_FALSE(await(session->modify("Adding 1 item", {}, {}, {dir / "new.txt"}, "", {})));
    EXPECT_EQ(readFile(nested), before);
    ASSERT_EQ(user.alerts.size(), 1u);
    EXPECT_TRUE(user.operations.empty());
}

// A mistyped password at an edit's prompt, then the right one at the "Incorrect Password" prompt: the
// archive is written with the password its reading succeeded with, never with the typo.
TEST_F(ArchiveSessionEdit, AnEditWritesWithThePasswordItsReadingSucceededWith) {
    if (!hasTool("7zz") || !hasTool("zip") || !hasTool("bsdtar") || !hasTool("python3"))
        GTEST_SKIP() << "7zz, zip, bsdtar or python3 is not installed";
    for (const PeerEncryption& encryption : peerEncryptions) {
        for (const PasswordEdit& edit : passwordEdits) {
            SCOPED_TRACE(std::string(encryption.name) + " " + edit.name);
            const TempDir work;
            writeFile(work / "a.txt", "alpha");
            writeFile(work / "b.txt", "beta");
            writeFile(work / "new.txt", "new");
            const fs::path archive = work / "L.zip";
            const auto make = [&] {
                fs::remove(archive);
                ASSERT_EQ(run("cd " + shellQuoted(work.path()) + " && " + encryption.command).exitCode, 0);
            };
            if (encryption.zipCrypto)
                makeUntilZipCryptoRefuses(make, archive, "b.txt", "rihgt horse");
            else
                make();
            user.passwordPrompts.clear();
            const auto session = loaded(archive);
            user.answerPassword(QString("rihgt horse"));
            user.answerPassword(QString("right horse"));
            EXPECT_TRUE(await(edit.run(*session, work.path())));
            ASSERT_EQ(user.passwordPrompts.size(), 2u);
            EXPECT_TRUE(user.passwordPrompts[1].wrong);
            for (const auto& [entry, contents] : edit.files) {
                EXPECT_EQ(peerRead(archive, entry, "right horse"), contents) << entry;
                EXPECT_NE(peerRead(archive, entry, "rihgt horse"), contents) << entry;
            }
        }
    }
}

// An edit of a ZIP that mixes plain and encrypted entries, made with the archive's password, leaves
// the plain ones plain (readable without a password) and the encrypted ones encrypted.
TEST_F(ArchiveSessionEdit, AnEditKeepsPlainEntriesOfAMixedZipPlain) {
    if (!hasTool("zip") || !hasTool("unzip") || !hasTool("bsdtar"))
        GTEST_SKIP() << "needs zip, unzip and bsdtar";
    writeFile(dir / "run.sh", "#!/bin/sh\n");
    writeFile(dir / "dir" / "nums.txt", "1 2 3\n");
    const std::string in = "cd " + shellQuoted(dir.path()) + " && ";
    ASSERT_EQ(run(in + "zip -q m.zip run.sh && zip -q -P pw m.zip dir/nums.txt").exitCode, 0);
    const auto session = loaded(dir / "m.zip");
    user.answerPassword(QString("pw"));
    auto creating = session->modify("Creating folder", {}, {}, {}, "", {"fresh"});
    ASSERT_TRUE(await(std::move(creating)));
    const CommandResult plain = run("unzip -p " + shellQuoted(dir / "m.zip") + " run.sh </dev/null");
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.output, "#!/bin/sh\n");
    EXPECT_EQ(peerRead(dir / "m.zip", "dir/nums.txt", "pw"), "1 2 3\n");
    EXPECT_EQ(peerRead(dir / "m.zip", "dir/nums.txt", "wrong"), std::nullopt);
}
