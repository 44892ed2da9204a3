#include "ArchiveError.h"
#include "ArchiveSession.h"
#include "BusScript.h"
#include "SaveStepObservers.h"
#include "IntegrityTest.h"
#include "PlaceWithoutReplacing.h"
#include "Rewrite.h"
#include "TempRoot.h"
#include "TestLoop.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace modeltest;
using namespace testloop;
using namespace testsupport;

namespace {

class ArchiveSessionOperation : public testing::Test {
protected:
    std::shared_ptr<ArchiveSession> loaded(const fs::path& archive) {
        auto session = ArchiveSession::create(archive, std::nullopt, bus);
        await(session->load());
        return session;
    }

    // An archive whose only file is encrypted with `password`.
    fs::path encryptedZip(const std::string& password = "pw") {
        const fs::path archive = dir / "secret.zip";
        writeArchive(archive, {Entry::file("secret.txt", "the secret")},
                     spec("zip", "", "zip:encryption=aes256", password));
        return archive;
    }

    // A session holding a wrong password, as after a wrong answer at the edit check.
    std::shared_ptr<ArchiveSession> holdingWrongPassword(const fs::path& archive) {
        auto session = loaded(archive);
        user.answerPassword(QString("bad"));
        await(session->editSpec());
        EXPECT_EQ(session->password(), std::optional<std::string>("bad"));
        user.passwordPrompts.clear();
        return session;
    }

    // A ZipCrypto archive whose one file is stored as it is (or compressed with `compression`), with the
    // password "right". ZipCrypto checks a password against one byte, so `sneaky` is set to a wrong
    // password that passes that check: it decrypts the data to garbage that only the entry's CRC (or
    // its decompression) finds out.
    fs::path zipCryptoArchive(const std::string& compression = "store") {
        const fs::path archive = dir / "crypto.zip";
        writeArchive(archive, {Entry::file("secret.txt", "the secret")},
                     spec("zip", "", "zip:encryption=zipcrypt,zip:compression=" + compression, "right"));
        findSneaky(archive);
        return archive;
    }

    // Sets `sneaky` to a wrong password that passes ZipCrypto's one-byte check of `archive`.
    void findSneaky(const fs::path& archive) {
        for (int candidate = 0; candidate < 10000 && sneaky.empty(); ++candidate) {
            const std::string guess = "guess" + std::to_string(candidate);
            try {
                ArchiveEngine::test(archive, guess);
                sneaky = guess;
            } catch (const ArchiveError& error) {
                if (error.kind() != ArchiveError::Case::passwordRequired)
                    sneaky = guess;
            }
        }
        EXPECT_FALSE(sneaky.empty()) << "no guess passed the one-byte check";
    }

    // Flips a byte of the data of the first entry of a ZipCrypto archive, which the right password
    // then decrypts to data that fails its CRC.
    static void damageFirstEntry(const fs::path& archive) {
        std::string bytes = readFile(archive);
        const auto field = [&](size_t offset) {
            return static_cast<size_t>(static_cast<unsigned char>(bytes[offset])) |
                   static_cast<size_t>(static_cast<unsigned char>(bytes[offset + 1])) << 8;
        };
        // Local header (30 bytes), name, extra field, the 12-byte encryption header, then the data.
        const size_t data = 30 + field(26) + field(28) + 12;
        bytes[data + 2] = static_cast<char>(bytes[data + 2] ^ 0x5a);
        writeFile(archive, bytes);
    }

    NodeRef node(const std::shared_ptr<ArchiveSession>& session, std::string_view path) {
        return nodeRef(session->root(), session->root()->find(path));
    }

    TempDir dir;
    UIBus bus;
    BusScript user{bus};
    std::string sneaky;
};

// An operation of a session on the archive in `dir`; true when it produced its result.
struct SessionOperation {
    const char* name;
    QCoro::Task<bool> (*run)(ArchiveSession& session, fs::path dir);
};

const SessionOperation extraction{
    "extraction", [](ArchiveSession& session, fs::path dir) -> QCoro::Task<bool> {
        auto extracting = session.extract(dir / "out", std::nullopt, "", OverwriteMode::keepBoth);
        co_return (co_await std::move(extracting)).has_value();
    }};
const SessionOperation integrityTest{"integrity test",
                                     [](ArchiveSession& session, fs::path) -> QCoro::Task<bool> {
                                         co_return (co_await session.test()).has_value();
                                     }};
const SessionOperation conversion{"conversion",
                                  [](ArchiveSession& session, fs::path dir) -> QCoro::Task<bool> {
                                      WriterSpec sevenZip;
                                      sevenZip.format = OutFormat::sevenZip;
                                      auto converting = session.convert(dir / "copy.7z", sevenZip);
                                      co_return (co_await std::move(converting)).has_value();
                                  }};
const SessionOperation edit{"edit", [](ArchiveSession& session, fs::path) -> QCoro::Task<bool> {
                                auto editing = session.modify("Creating folder", {}, {}, {}, "", {"fresh"});
                                co_return co_await std::move(editing);
                            }};

} // namespace

TEST_F(ArchiveSessionOperation, ExtractRunsBehindTheOverlayAndAPasswordThatWorksStays) {
    const auto session = loaded(encryptedZip());
    user.answerPassword(QString("pw"));
    const auto result = await(session->extract(dir / "out", std::nullopt, "", OverwriteMode::keepBoth));
    ASSERT_TRUE(result);
    EXPECT_EQ(readFile(dir / "out/secret.txt"), "the secret");
    EXPECT_EQ(user.operations, std::vector<QString>({"Extracting secret.zip", "Extracting secret.zip"}));
    ASSERT_EQ(user.passwordPrompts.size(), 1u);
    EXPECT_FALSE(user.passwordPrompts[0].wrong);
    EXPECT_EQ(session->password(), std::optional<std::string>("pw"));

    // The stored password opens it again without a prompt.
    ASSERT_TRUE(await(session->extract(dir / "again", std::nullopt, "", OverwriteMode::keepBoth)));
    EXPECT_EQ(user.passwordPrompts.size(), 1u);
    EXPECT_FALSE(bus.operation()) << "the overlay is gone once the operation has ended";
}

// With a wrong stored password the very first prompt is marked wrong; a second wrong answer keeps it
// marked; Cancel ends with none and no alert, and the typed passwords are not stored.
TEST_F(ArchiveSessionOperation, WrongPasswordsArePromptedAgainAndCancelIsSilent) {
    const auto session = holdingWrongPassword(encryptedZip());
    user.answerPassword(QString("still wrong"));
    user.answerPassword(std::nullopt);
    const auto result = await(session->extract(dir / "out", std::nullopt, "", OverwriteMode::keepBoth));
    EXPECT_FALSE(result);
    ASSERT_EQ(user.passwordPrompts.size(), 2u);
    EXPECT_TRUE(user.passwordPrompts[0].wrong);
    EXPECT_TRUE(user.passwordPrompts[1].wrong);
    EXPECT_TRUE(user.alerts.empty());
    EXPECT_EQ(session->password(), std::optional<std::string>("bad"));
}

TEST_F(ArchiveSessionOperation, CancelInTheOverlayEndsSilently) {
    writeArchive(dir / "big.zip", {Entry::file("big.bin", randomBytes(64 << 20))},
                 spec("zip", "", "zip:compression=store"));
    const auto session = loaded(dir / "big.zip");
    user.cancelNextOperation();
    const auto result = await(session->extract(dir / "out", std::nullopt, "", OverwriteMode::keepBoth));
    EXPECT_FALSE(result);
    EXPECT_TRUE(user.alerts.empty());
    EXPECT_FALSE(fs::exists(dir / "out/big.bin")) << "the half-written file is removed";
}

// Closing the session stops its running extraction; the result is discarded.
TEST_F(ArchiveSessionOperation, ClosingTheSessionStopsItsWork) {
    writeArchive(dir / "big.zip", {Entry::file("big.bin", randomBytes(64 << 20))},
                 spec("zip", "", "zip:compression=store"));
    auto session = loaded(dir / "big.zip");
    auto extracting = follow(session->extract(dir / "out", std::nullopt, "", OverwriteMode::keepBoth));
    QObject::connect(bus.operation().get(), &RunningOperation::progressChanged, session.get(),
                     [&] { session->close(); });
    ASSERT_TRUE(runUntilDone(extracting, std::chrono::seconds(30)).satisfied);
    EXPECT_FALSE(*extracting->value);
    EXPECT_TRUE(user.alerts.empty());
}

TEST_F(ArchiveSessionOperation, FailuresBecomeAnAlertInPlainWords) {
    writeArchive(dir / "a.zip", {Entry::file("docs/a.txt", "alpha")});
    writeFile(dir / "blocker", "a file where a folder is needed");
    const auto session = loaded(dir / "a.zip");
    EXPECT_FALSE(await(session->extract(dir / "blocker/out", std::nullopt, "", OverwriteMode::keepBoth)));
    ASSERT_EQ(user.alerts.size(), 1u);
    EXPECT_EQ(user.alerts[0].title, "Error");
    EXPECT_FALSE(user.alerts[0].message.contains("filesystem error")) << user.alerts[0].message.toStdString();
    EXPECT_TRUE(user.alerts[0].message.contains("blocker")) << user.alerts[0].message.toStdString();
}

// Extracting into the archive's own folder with Replace: an entry named like the archive is skipped
// with a warning naming it, and the archive stays whole.
TEST_F(ArchiveSessionOperation, ReplaceNeverWritesOverTheArchiveBeingRead) {
    writeArchive(dir / "self.zip", {Entry::file("self.zip", "tiny"), Entry::file("other.txt", "x")});
    const auto before = readFile(dir / "self.zip");
    const auto session = loaded(dir / "self.zip");
    const auto result = await(session->extract(dir.path(), std::nullopt, "", OverwriteMode::replace));
    ASSERT_TRUE(result);
    EXPECT_EQ(readFile(dir / "self.zip"), before);
    ASSERT_EQ(result->warnings.size(), 1u);
    EXPECT_NE(result->warnings[0].find("self.zip"), std::string::npos);
    EXPECT_EQ(readFile(dir / "other.txt"), "x");
}

TEST_F(ArchiveSessionOperation, PreviewExtractsIntoAWorkFolderAndReturnsWhatExists) {
    writeArchive(dir / "a.zip", {Entry::file("docs/a.txt", "alpha"), Entry::file("docs/sub/b.txt", "beta"),
                                 Entry::file("top.txt", "top")});
    const auto session = loaded(dir / "a.zip");
    const auto foldersBefore = std::distance(fs::directory_iterator(tempRoot()), fs::directory_iterator());
    EXPECT_FALSE(await(session->extractForPreview({})));
    EXPECT_EQ(std::distance(fs::directory_iterator(tempRoot()), fs::directory_iterator()), foldersBefore)
        << "an empty list creates nothing";

    const auto file = await(session->extractForPreview({node(session, "docs/a.txt")}));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->size(), 1u);
    EXPECT_EQ(file->front().filename(), "a.txt");
    EXPECT_EQ(readFile(file->front()), "alpha");
    EXPECT_TRUE(file->front().string().starts_with(tempRoot().string()));

    const auto folder = await(session->extractForPreview({node(session, "docs/sub")}));
    ASSERT_TRUE(folder);
    EXPECT_EQ(readFile(folder->front() / "b.txt"), "beta");

    // A node outside the first node's folder lands under its full path and is left out.
    const auto mixed =
        await(session->extractForPreview({node(session, "docs/a.txt"), node(session, "top.txt")}));
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->size(), 2u) << "top.txt lies at the root, which is where the base leaves it";
}

// Paths with "." or ".." components name no place inside the work folder: never returned.
TEST_F(ArchiveSessionOperation, PreviewNeverTurnsDotComponentsIntoPaths) {
    writeArchive(dir / "evil.zip", {Entry::file("a/../../x.txt", "escape"), Entry::file("ok.txt", "fine")});
    const auto session = loaded(dir / "evil.zip");
    std::vector<const Node*> all;
    session->root()->collectMatches("", all);
    for (const Node* found : all) {
        const auto items = await(session->extractForPreview({nodeRef(session->root(), found)}));
        if (!items)
            continue;
        for (const fs::path& item : *items) {
            EXPECT_NE(item.filename(), "..");
            EXPECT_TRUE(
                fs::weakly_canonical(item).string().starts_with(fs::weakly_canonical(tempRoot()).string()))
                << item;
        }
    }
    EXPECT_FALSE(fs::exists(dir / "x.txt"));
}

// The blocking extraction of a drag: the named entries under their own names, in the order given, and
// nothing beside them; a stop or a missing or wrong password hands out nothing and says why.
TEST_F(ArchiveSessionOperation, ExtractEntriesIntoHandsOutTheNamedEntriesOrSaysWhyNot) {
    writeArchive(dir / "plain.zip",
                 {Entry::file("docs/a.txt", "alpha"), Entry::file("docs/sub/b.txt", "beta"),
                  Entry::file("docs/c.txt", "gamma")});
    encryptedZip();
    std::stop_source stopped;
    stopped.request_stop();
    struct Row {
        const char* name;
        const char* archive;
        std::optional<std::string> password;
        std::vector<std::string> paths;
        std::string base;
        std::stop_token stop;
        std::vector<std::string> items;             // the names handed out, in order
        std::map<std::string, std::string> written; // files in the folder and their contents
        std::optional<std::string> error = {};      // the error's text
    };
    const Row rows[] = {
        {"the named entries",
         "plain.zip",
         std::nullopt,
         {"docs/sub", "docs/a.txt"},
         "docs",
         {},
         {"sub", "a.txt"},
         {{"a.txt", "alpha"}, {"sub/b.txt", "beta"}}},
        {"with the password",
         "secret.zip",
         "pw",
         {"secret.txt"},
         "",
         {},
         {"secret.txt"},
         {{"secret.txt", "the secret"}}},
        {"stopped",
         "plain.zip",
         std::nullopt,
         {"docs/a.txt"},
         "docs",
         stopped.get_token(),
         {},
         {},
         ArchiveError::cancelled().errorDescription()},
        {"no password",
         "secret.zip",
         std::nullopt,
         {"secret.txt"},
         "",
         {},
         {},
         {},
         ArchiveError::passwordRequired(false).errorDescription()},
        {"a wrong password",
         "secret.zip",
         "bad",
         {"secret.txt"},
         "",
         {},
         {},
         {},
         ArchiveError::passwordRequired(true).errorDescription()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TempDir folder;
        const auto extracted = ArchiveSession::extractEntriesInto(
            folder.path(), dir / row.archive, row.password, row.paths, row.base, row.stop);
        std::vector<std::string> names;
        for (const fs::path& item : extracted.items) {
            EXPECT_EQ(item.parent_path(), folder.path());
            names.push_back(item.filename().string());
        }
        EXPECT_EQ(names, row.items);
        EXPECT_EQ(extracted.error.has_value(), row.error.has_value());
        EXPECT_EQ(extracted.error.value_or("").toStdString(), row.error.value_or(""));
        for (const auto& [path, contents] : row.written)
            EXPECT_EQ(readFile(folder / path), contents);
        if (!row.error) {
            std::vector<std::string> expected = row.items;
            std::ranges::sort(expected);
            EXPECT_EQ(sortedNamesIn(folder.path()), expected) << "nothing beside the named entries";
        }
    }
}

TEST_F(ArchiveSessionOperation, TestAndConvertReportTheirResults) {
    writeArchive(dir / "a.zip", {Entry::file("a.txt", "alpha"), Entry::file("b.txt", "beta")});
    const auto session = loaded(dir / "a.zip");
    const auto tested = await(session->test());
    ASSERT_TRUE(tested);
    EXPECT_EQ(tested->files, 2);
    EXPECT_TRUE(tested->errors.empty());

    WriterSpec sevenZip;
    sevenZip.format = OutFormat::sevenZip;
    const auto converted = await(session->convert(dir / "a.7z", sevenZip));
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->url, dir / "a.7z");
    EXPECT_EQ(readArchive(dir / "a.7z").size(), 2u);
    EXPECT_EQ(user.operations, std::vector<QString>({"Testing a.zip", "Converting to 7Z"}));
    EXPECT_EQ(session->revision(), 1) << "a conversion leaves the session as it was";
}

// A wrong password that slips past ZipCrypto's one-byte check is asked for again as incorrect, whether
// it was typed at the edit check (and stored at once) or at the operation's own prompt; the right one
// then goes through and stays.
TEST_F(ArchiveSessionOperation, APasswordThatPassesTheCheckButGivesGarbageIsAskedForAgain) {
    const fs::path archive = zipCryptoArchive();
    // The edit comes last: it writes the archive again, with a new encryption header.
    for (const SessionOperation& operation : {extraction, integrityTest, conversion, edit}) {
        SCOPED_TRACE(operation.name);
        user.passwordPrompts.clear();
        const auto session = loaded(archive);
        user.answerPassword(QString::fromStdString(sneaky));
        user.answerPassword(QString("right"));
        EXPECT_TRUE(await(operation.run(*session, dir.path())));
        ASSERT_EQ(user.passwordPrompts.size(), 2u);
        EXPECT_FALSE(user.passwordPrompts[0].wrong);
        EXPECT_TRUE(user.passwordPrompts[1].wrong) << "the second prompt says the password was incorrect";
        EXPECT_TRUE(user.alerts.empty()) << user.alerts.front().message.toStdString();
        EXPECT_EQ(session->password(), std::optional<std::string>("right"));
    }
}

// Cancelled at that second prompt: the session forgets the wrong password, so the next edit asks
// instead of failing the same way again.
TEST_F(ArchiveSessionOperation, AWrongPasswordFoundOutByTheDataIsForgotten) {
    const auto session = loaded(zipCryptoArchive());
    user.answerPassword(QString::fromStdString(sneaky));
    user.answerPassword(std::nullopt);
    EXPECT_FALSE(await(edit.run(*session, dir.path())));
    EXPECT_FALSE(session->password());
    EXPECT_TRUE(user.alerts.empty());

    user.answerPassword(QString("right"));
    EXPECT_TRUE(await(edit.run(*session, dir.path())));
    EXPECT_EQ(user.passwordPrompts.size(), 3u);
    const Node* fresh = session->root()->find("fresh");
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->isDirectory());
}

// Damaged data fails the check with the right password too: given a second time, the password is not
// what is wrong, and the error (or the test's result) is shown instead of asking forever.
TEST_F(ArchiveSessionOperation, DamagedEncryptedDataIsReportedOnceThePasswordIsGivenAgain) {
    const fs::path archive = zipCryptoArchive();
    damageFirstEntry(archive);

    const auto session = loaded(archive);
    user.answerPassword(QString("right"));
    user.answerPassword(QString("right"));
    EXPECT_FALSE(await(extraction.run(*session, dir.path())));
    ASSERT_EQ(user.passwordPrompts.size(), 2u);
    EXPECT_TRUE(user.passwordPrompts[1].wrong);
    ASSERT_EQ(user.alerts.size(), 1u);
    EXPECT_EQ(user.alerts[0].title, "Error");
    EXPECT_TRUE(user.alerts[0].message.contains("CRC")) << user.alerts[0].message.toStdString();

    // A test shows the damage in its result; the password, which opened nothing, is not kept.
    user.passwordPrompts.clear();
    user.alerts.clear();
    const auto testing = loaded(archive);
    user.answerPassword(QString("right"));
    user.answerPassword(QString("right"));
    const auto tested = await(testing->test());
    ASSERT_TRUE(tested);
    EXPECT_EQ(tested->files, 0);
    ASSERT_EQ(tested->errors.size(), 1u);
    EXPECT_TRUE(tested->errors[0].starts_with("secret.txt: ")) << tested->errors[0];
    ASSERT_EQ(user.passwordPrompts.size(), 2u);
    EXPECT_TRUE(user.passwordPrompts[1].wrong);
    EXPECT_TRUE(user.alerts.empty());
    EXPECT_FALSE(testing->password());
}

// A test in which every encrypted entry failed with a password that slipped past ZipCrypto's check
// does not confirm it: the prompt comes again as incorrect, and with the right password the test
// passes and the session keeps that one, which later operations use without asking.
TEST_F(ArchiveSessionOperation, ATestWhoseEncryptedDataAllFailsAsksForThePasswordAgain) {
    const auto session = loaded(zipCryptoArchive("deflate"));
    user.answerPassword(QString::fromStdString(sneaky));
    user.answerPassword(QString("right"));
    const auto tested = await(session->test());
    ASSERT_TRUE(tested);
    EXPECT_EQ(tested->files, 1);
    EXPECT_TRUE(tested->errors.empty()) << tested->errors.front();
    ASSERT_EQ(user.passwordPrompts.size(), 2u);
    EXPECT_TRUE(user.passwordPrompts[1].wrong);
    EXPECT_EQ(session->password(), std::optional<std::string>("right"));

    EXPECT_TRUE(await(extraction.run(*session, dir.path())));
    EXPECT_EQ(readFile(dir / "out" / "secret.txt"), "the secret");
    EXPECT_TRUE(await(edit.run(*session, dir.path())));
    EXPECT_EQ(user.passwordPrompts.size(), 2u);
    EXPECT_TRUE(user.alerts.empty()) << user.alerts.front().message.toStdString();
}

// An extraction that reads no encrypted entry proves nothing of the password it ran with: a wrong one
// held since the edit check stays open to doubt, and the extraction of the encrypted entry asks again.
TEST_F(ArchiveSessionOperation, AnExtractionOfUnencryptedEntriesOnlyProvesNoPassword) {
    if (!hasTool("zip"))
        GTEST_SKIP() << "zip is not installed";
    writeFile(dir / "src" / "secret.txt", "the secret");
    writeFile(dir / "src" / "plain.txt", "open");
    const fs::path archive = dir / "mixed.zip";
    const std::string zip = "cd " + shellQuoted(dir / "src") +
                            " && zip -q -0 -P right ../mixed.zip secret.txt" +
                            " && zip -q ../mixed.zip plain.txt";
    ASSERT_EQ(run(zip).exitCode, 0);
    findSneaky(archive);
    const auto session = loaded(archive);
    user.answerPassword(QString::fromStdString(sneaky));
    ASSERT_TRUE(await(session->editSpec()));

    auto plain =
        session->extract(dir / "plain", NodeRefs{node(session, "plain.txt")}, "", OverwriteMode::replace);
    ASSERT_TRUE(await(std::move(plain)));
    user.answerPassword(QString("right"));
    auto secret =
        session->extract(dir / "secret", NodeRefs{node(session, "secret.txt")}, "", OverwriteMode::replace);
    EXPECT_TRUE(await(std::move(secret)));
    ASSERT_EQ(user.passwordPrompts.size(), 2u);
    EXPECT_TRUE(user.passwordPrompts[1].wrong);
    EXPECT_TRUE(user.alerts.empty()) << user.alerts.front().message.toStdString();
    EXPECT_EQ(readFile(dir / "secret" / "secret.txt"), "the secret");
    EXPECT_EQ(session->password(), std::optional<std::string>("right"));
}

// A session closed while its prompt is up takes the prompt away, and the operation that asked ends as
// cancelled, without a message.
TEST_F(ArchiveSessionOperation, ClosingTheSessionTakesItsPasswordPromptAway) {
    const fs::path archive = encryptedZip();
    for (const SessionOperation& operation : {extraction, integrityTest, edit}) {
        SCOPED_TRACE(operation.name);
        user.holdPasswordPrompts();
        const auto session = loaded(archive);
        auto running = follow(operation.run(*session, dir.path()));
        ASSERT_TRUE(runUntil([&] { return bus.passwordRequest().has_value(); }).satisfied);
        session->close();
        EXPECT_FALSE(bus.passwordRequest());
        ASSERT_TRUE(runUntilDone(running).satisfied);
        EXPECT_FALSE(*running->value);
        EXPECT_TRUE(user.alerts.empty());
        user.releasePasswordPrompts();
    }
}

// A conversion's archive reaches the disk before it takes its name, and the folder after: a power cut
// never leaves an empty or partly written archive under the name.
TEST_F(ArchiveSessionOperation, AConvertedArchiveReachesTheDiskBeforeItsNameAndTheFolderAfter) {
    writeArchive(dir / "a.zip", {Entry::file("a.txt", "alpha")});
    WriterSpec tar;
    tar.format = OutFormat::tar;
    const fs::path wanted = dir / "a.tar";
    const auto session = loaded(dir / "a.zip");
    const FlushRecorder recorder(wanted);
    const auto converted = await(session->convert(wanted, tar));
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->url, wanted);
    EXPECT_TRUE(recorder.flushedBeforeItsNameAndFolderAfter());
}

// A file that appears under the converted archive's name while the conversion runs is never replaced:
// the conversion lands under the next free name, and its result names that file.
TEST_F(ArchiveSessionOperation, AConversionNeverReplacesAFileAtItsDestination) {
    writeArchive(dir / "a.zip", {Entry::file("a.txt", "alpha"), Entry::file("b.txt", "beta")});
    WriterSpec sevenZip;
    sevenZip.format = OutFormat::sevenZip;
    const fs::path wanted = dir / "a.7z";
    bool appeared = false;
    const auto makeFileAtDestination = [&](const OpProgress&) {
        if (!appeared) // the conversion waits in its progress report meanwhile
            writeFile(wanted, "someone else's file");
        appeared = true;
    };
    const WriteResult converted = writeWithoutReplacing(wanted, false, [&](const fs::path& staged) {
        return ArchiveEngine::rewrite(dir / "a.zip", staged, sevenZip, std::nullopt, {},
                                      makeFileAtDestination);
    });
    ASSERT_TRUE(appeared);
    EXPECT_EQ(readFile(wanted), "someone else's file");
    EXPECT_EQ(converted.url, dir / "a 2.7z");
    EXPECT_EQ(readArchive(converted.url).size(), 2u);

    // The session converts the same way: the two files there stay as they are.
    const auto session = loaded(dir / "a.zip");
    const auto again = await(session->convert(wanted, sevenZip));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->url, dir / "a 3.7z");
    EXPECT_EQ(readFile(wanted), "someone else's file");
    EXPECT_EQ(readArchive(dir / "a 2.7z").size(), 2u);
    EXPECT_EQ(sortedNamesIn(dir.path()), (std::vector<std::string>{"a 2.7z", "a 3.7z", "a.7z", "a.zip"}))
        << "nothing staged is left";
}
