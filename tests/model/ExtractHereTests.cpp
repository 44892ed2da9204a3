// The file manager's Extract Here: each archive (a set once) extracted beside itself, a single top
// item moved out by itself, several into a folder named after the archive, both under free names; one
// toast for all, the results shown in the file manager; failures leave no hidden folder behind.

#include "AppModel.h"
#include "BusScript.h"
#include "RecordingWorkspace.h"
#include "TestLoop.h"
#include "TestSupport.h"
#include "UnwrittenPipe.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>

namespace fs = std::filesystem;
using testsupport::Entry;
using testsupport::TempDir;

namespace {

// Drives Extract Here through the model with a scripted user on its bus and a recording file
// manager, in a temporary folder of its own. Each test writes archives, runs the flow to its end
// and compares what is on disk, what the user was told and what was revealed.
class ExtractHereTest : public testing::Test {
protected:
    // Runs the flow to its end.
    void extractHere(std::vector<fs::path> urls) { testloop::await(model.extractHere(std::move(urls))); }

    // Every toast and alert shown, in order.
    std::vector<std::string> toastTexts() const {
        std::vector<std::string> texts;
        for (const auto& toast : user.toasts)
            texts.push_back(toast.text.toStdString());
        return texts;
    }
    std::vector<std::string> alertTitles() const {
        std::vector<std::string> titles;
        for (const auto& alert : user.alerts)
            titles.push_back(alert.title.toStdString());
        return titles;
    }

    modeltest::RecordingWorkspace workspace;
    AppModel model;
    // Holds a reference to the bus of `model`, so it must stay declared after it: members are
    // built in this order and destroyed in reverse, which ends the script before the bus.
    modeltest::BusScript user{model.bus()};
    TempDir dir;
};

} // namespace

// The archive has two top items, the file a.jpg and the folder b, so the result is wrapped in a
// folder named after the archive without its extension.
TEST_F(ExtractHereTest, SeveralTopItemsGoIntoAFolderNamedAfterTheArchive) {
    testsupport::writeArchive(dir / "Photos.zip", {Entry::file("a.jpg", "a"), Entry::file("b/c.jpg", "c")});
    extractHere({dir / "Photos.zip"});
    // Compares the whole listing instead of looking for one path, so a leftover beside the result
    // fails as well.
    EXPECT_EQ(testsupport::sortedNamesIn(dir.path()), (std::vector<std::string>{"Photos", "Photos.zip"}));
    EXPECT_EQ(testsupport::readFile(dir / "Photos" / "b" / "c.jpg"), "c");
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Extracted Photos"});
    EXPECT_EQ(user.toasts.at(0).url, dir / "Photos");
    // One inner list for each reveal: here a single request with a single path.
    EXPECT_EQ(workspace.revealed, (std::vector<std::vector<fs::path>>{{dir / "Photos"}}));

    // Again: the name is taken now.
    extractHere({dir / "Photos.zip"});
    // The first folder is neither merged into nor replaced; the second run takes the next free
    // name, “Photos 2”.
    EXPECT_EQ(testsupport::sortedNamesIn(dir.path()),
              (std::vector<std::string>{"Photos", "Photos 2", "Photos.zip"}));
}

// On a desktop that shows nothing, the one toast left says both what was extracted and that it could
// not be shown.
TEST_F(ExtractHereTest, AFailedRevealKeepsTheResultInItsToast) {
    workspace.failing = true;
    testsupport::writeArchive(dir / "Photos.zip", {Entry::file("a.jpg", "a"), Entry::file("b/c.jpg", "c")});
    extractHere({dir / "Photos.zip"});
    // The toast about the reveal may come after the flow has ended, so the loop runs until both
    // toasts are recorded.
    ASSERT_TRUE(testloop::runUntil([&] { return user.toasts.size() == 2; }).satisfied);
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{
                                "Extracted Photos", "Extracted Photos. Couldn’t show it in the file manager."}));
    EXPECT_TRUE(user.toasts.back().isProblem);
}

// A name on disk need not be UTF-8: the folder of caf\xE9.zip is named by the bytes caf\xE9.
TEST_F(ExtractHereTest, TheFolderKeepsTheBytesOfTheArchivesName) {
    // In UTF-8, E9 opens a three-byte sequence and the dot cannot continue it, so this name is
    // invalid text; a trip through QString would replace the byte and yield another folder name.
    // The hex escape itself ends at the dot, which is no hex digit.
    testsupport::writeArchive(dir / "caf\xE9.zip", {Entry::file("a.txt", "a"), Entry::file("b.txt", "b")});
    extractHere({dir / "caf\xE9.zip"});
    EXPECT_EQ(testsupport::sortedNamesIn(dir.path()), (std::vector<std::string>{"caf\xE9", "caf\xE9.zip"}));
    EXPECT_EQ(testsupport::readFile(dir / "caf\xE9" / "a.txt"), "a");
}

// Covers both kinds of single top item in one run: a file whose name is already taken, and a
// folder. Neither gets a wrapping folder named after its archive.
TEST_F(ExtractHereTest, ASingleTopItemIsMovedOutByItselfUnderAFreeName) {
    testsupport::writeArchive(dir / "report.tar.gz", {Entry::file("report.pdf", "new")},
                              testsupport::spec("pax", "gzip"));
    // Takes the name before the extraction, so the new file has to give way: the number goes
    // before the extension, “report 2.pdf”, and the old content stays.
    testsupport::writeFile(dir / "report.pdf", "old");
    // Two entries but one top item, since main.c lies inside project; the folder comes out as
    // project, not as project/project.
    testsupport::writeArchive(dir / "project.7z",
                              {Entry::dir("project"), Entry::file("project/main.c", "int main;")},
                              testsupport::spec("7zip"));
    extractHere({dir / "report.tar.gz", dir / "project.7z"});
    EXPECT_EQ(
        testsupport::sortedNamesIn(dir.path()),
        (std::vector<std::string>{"project", "project.7z", "report 2.pdf", "report.pdf", "report.tar.gz"}));
    EXPECT_EQ(testsupport::readFile(dir / "report.pdf"), "old");
    EXPECT_EQ(testsupport::readFile(dir / "report 2.pdf"), "new");
    EXPECT_EQ(testsupport::readFile(dir / "project" / "main.c"), "int main;");
    // With more than one result the toast gives a count instead of a name.
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Extracted 2 archives"});
    // Both results go into one reveal, in the order the archives were passed.
    EXPECT_EQ(workspace.revealed,
              (std::vector<std::vector<fs::path>>{{dir / "report 2.pdf", dir / "project"}}));
}

TEST_F(ExtractHereTest, ThreeArchivesGiveOneToastAndASetIsExtractedOnce) {
    testsupport::writeArchive(dir / "one.zip", {Entry::file("1.txt", "1"), Entry::file("1b.txt", "1")});
    testsupport::writeArchive(dir / "two.tar", {Entry::file("2.txt", "2"), Entry::file("2b.txt", "2")},
                              testsupport::spec("ustar"));
    // Random bytes do not shrink, so the ZIP is larger than 3000 bytes and a cut every 1000 gives
    // at least four parts.
    testsupport::writeArchive(
        dir / "big.zip", {Entry::file("x.bin", testsupport::randomBytes(3000)), Entry::file("y.txt", "y")});
    testsupport::splitByHand(dir / "big.zip", 1000);
    // With the whole file gone, big/x.bin can only come from the joined parts.
    fs::remove(dir / "big.zip");
    testsupport::writeFile(dir / "notes.txt", "not an archive");
    // The later part is named before the first one, with another archive between them, and a plain
    // text file is mixed in. The set must be recognised from either part, and the text file passed
    // over without an alert.
    extractHere(
        {dir / "one.zip", dir / "notes.txt", dir / "big.zip.002", dir / "two.tar", dir / "big.zip.001"});
    EXPECT_TRUE(fs::exists(dir / "one" / "1.txt"));
    EXPECT_TRUE(fs::exists(dir / "two" / "2.txt"));
    // The same length gives the same bytes again, which is why the content can be compared without
    // keeping a copy.
    EXPECT_EQ(testsupport::readFile(dir / "big" / "x.bin"), testsupport::randomBytes(3000));
    // A second extraction of the set, once for each part named, would have landed under this name.
    EXPECT_FALSE(fs::exists(dir / "big 2"));
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Extracted 3 archives"});
    // The toast can carry one path only, and it is that of the first result.
    EXPECT_EQ(user.toasts.at(0).url, dir / "one");
    EXPECT_TRUE(user.alerts.empty());
    // The set stands where its first named part stood, between one.zip and two.tar, although the
    // part numbered 001 came last in the selection.
    EXPECT_EQ(workspace.revealed,
              (std::vector<std::vector<fs::path>>{{dir / "one", dir / "big", dir / "two"}}));
}

// A set with a part missing is checked as opening checks it, before anything is extracted: the alert
// names the part to look for (instead of calling the data damaged), and nothing appears beside it.
TEST_F(ExtractHereTest, ASetWithAPartMissingGetsTheAlertOfOpeningAndNothingIsExtracted) {
    // Over 3000 bytes cut at 1500 leaves three parts, so that removing the second makes a gap with
    // parts on both sides; the assertion on the third part guards this setup.
    testsupport::writeArchive(dir / "multi.zip", {Entry::file("multi.bin", testsupport::randomBytes(3000)),
                                                  Entry::file("b.txt", "b")});
    testsupport::splitByHand(dir / "multi.zip", 1500);
    fs::remove(dir / "multi.zip");
    ASSERT_TRUE(fs::exists(dir / "multi.zip.003"));
    fs::remove(dir / "multi.zip.002");
    testsupport::writeFile(dir / "data.zip.002", "the second part of a set");
    const auto missing = [](const std::string& part, const std::string& base) {
        return part + " wasn’t found. Put all parts of " + base +
               " in the same folder, then open the first one.";
    };
    // The part reported is the lowest one missing, whichever part was selected: 002 for the set
    // with the gap, even when only 003 is picked, and 001 for the set that has just its second
    // part.
    const std::pair<std::vector<std::string>, std::string> selections[] = {
        {{"multi.zip.001"}, missing("multi.zip.002", "multi.zip")},
        {{"multi.zip.003"}, missing("multi.zip.002", "multi.zip")},
        {{"multi.zip.001", "multi.zip.003"}, missing("multi.zip.002", "multi.zip")},
        {{"data.zip.002"}, missing("data.zip.001", "data.zip")},
    };
    const std::vector<std::string> before = testsupport::sortedNamesIn(dir.path());
    for (const auto& [selected, message] : selections) {
        SCOPED_TRACE(selected.front());
        // The script keeps adding to this list, so it is emptied for the count below to mean this
        // selection alone. The operations are not emptied: none may have been shown in any round.
        user.alerts.clear();
        std::vector<fs::path> urls;
        for (const std::string& name : selected)
            urls.push_back(dir / name);
        extractHere(urls);
        ASSERT_EQ(user.alerts.size(), 1u);
        EXPECT_EQ(user.alerts[0].title.toStdString(), "Missing Parts");
        EXPECT_EQ(user.alerts[0].message.toStdString(), message);
        EXPECT_TRUE(user.operations.empty());
        EXPECT_EQ(testsupport::sortedNamesIn(dir.path()), before);
        // An alert still on the bus would run into the one of the next selection.
        ASSERT_TRUE(testloop::runUntil([&] { return !model.bus().alert(); }).satisfied); // dismissed
    }
    EXPECT_TRUE(user.toasts.empty());
}

TEST_F(ExtractHereTest, AFailingArchiveLeavesNoHiddenFolderAndTheOthersGoOn) {
    // Starts with the signature of a ZIP entry, so the name and the first bytes look right and the
    // failure comes from reading what follows.
    testsupport::writeFile(dir / "broken.zip", "PK\x03\x04 this is not really a zip file");
    testsupport::writeArchive(dir / "good.zip", {Entry::file("g.txt", "g")});
    extractHere({dir / "broken.zip", dir / "good.zip"});
    EXPECT_EQ(testsupport::sortedNamesIn(dir.path()),
              (std::vector<std::string>{"broken.zip", "g.txt", "good.zip"}));
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"Error"});
    // Only the success counts: one result is named by its own file, where two would have read
    // “Extracted 2 archives”.
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Extracted g.txt"});
}

// Opening a pipe that nobody writes to would block the extraction for good: it is refused at once.
TEST_F(ExtractHereTest, APipeIsRefusedAtOnceAndLeavesNothingBehind) {
    const testsupport::UnwrittenPipe pipe(dir / "fifo.zip");
    extractHere({pipe.path()});
    EXPECT_FALSE(pipe.readerWasBlocked());
    ASSERT_EQ(user.alerts.size(), 1u);
    EXPECT_EQ(user.alerts[0].message.toStdString(), "“fifo.zip” is not a regular file.");
    // The pipe itself stays where it was; refusing it does not remove it.
    EXPECT_EQ(testsupport::sortedNamesIn(dir.path()), std::vector<std::string>{"fifo.zip"});
    EXPECT_TRUE(user.toasts.empty());
}

// An archive can be read without error and still give nothing. That ends in a warning alert alone:
// no empty folder, no toast and nothing to reveal.
TEST_F(ExtractHereTest, AnExtractionThatRefusedEveryEntryClaimsNothing) {
    testsupport::writeArchive(dir / "evil.tar", {Entry::file("../escape.txt", "x")},
                              testsupport::spec("pax"));
    extractHere({dir / "evil.tar"});
    EXPECT_EQ(testsupport::sortedNamesIn(dir.path()), std::vector<std::string>{"evil.tar"});
    // From a folder inside `dir` the entry would climb to `dir`, which the listing above covers;
    // from `dir` itself it would land here.
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape.txt"));
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"Extracted with warnings"});
    // The summary comes first, then after a blank line the path that was skipped.
    EXPECT_EQ(user.alerts.at(0).message.toStdString(),
              "Extracted 0 files (Zero KB)\n\nSkipped unsafe path: ../escape.txt");
    EXPECT_TRUE(user.toasts.empty());
    EXPECT_TRUE(workspace.revealed.empty());
}

TEST_F(ExtractHereTest, ACancelledExtractionLeavesNoHiddenFolder) {
    // 64 << 20 is 67,108,864 bytes, stored uncompressed, so there is enough to copy for progress
    // to be reported, and Cancel pressed, before the end.
    testsupport::writeArchive(dir / "large.zip",
                              {Entry::file("large.bin", testsupport::randomBytes(64 << 20))},
                              testsupport::spec("zip", "", "zip:compression=store"));
    // Has to be set before the flow starts, as extractHere returns only when the flow is over.
    user.cancelNextOperation();
    extractHere({dir / "large.zip"});
    // Proves that the extraction had begun, so the clean folder below is the work of the
    // cancellation.
    EXPECT_EQ(user.operations, std::vector<QString>{"Extracting large.zip"});
    EXPECT_EQ(testsupport::sortedNamesIn(dir.path()), std::vector<std::string>{"large.zip"});
    EXPECT_TRUE(user.toasts.empty());
    EXPECT_TRUE(user.alerts.empty());
}

// Two requests whose archives both want a password, asked while the first prompt is still up: the
// second prompt waits its turn, and both archives are extracted.
TEST_F(ExtractHereTest, TwoRequestsThatBothNeedAPasswordTakeTurns) {
    // Both archives share one password, so the scripted answers fit whichever prompt comes first,
    // and both have two top items, so each result gets a folder of its own.
    for (const char* name : {"first.zip", "second.zip"})
        testsupport::writeArchive(dir / name, {Entry::file("a.txt", "a"), Entry::file("b.txt", "b")},
                                  testsupport::spec("zip", "", "zip:encryption=aes256", "pw"));
    // Shared ownership keeps each operation's task readable after the bus has gone on to another
    // one.
    std::vector<std::shared_ptr<RunningOperation>> operations;
    QObject::connect(&model.bus(), &UIBus::operationChanged, [&] {
        if (const auto operation = model.bus().operation())
            operations.push_back(operation);
    });
    user.holdPasswordPrompts();
    user.answerPassword(QString("pw"));
    user.answerPassword(QString("pw"));
    auto first = testloop::follow(model.extractHere({dir / "first.zip"}));
    auto second = testloop::follow(model.extractHere({dir / "second.zip"}));
    // Each asks as soon as its first attempt, without a password, has ended.
    ASSERT_TRUE(testloop::runUntil([&] {
                    // The count comes first because all_of holds for an empty list and would end
                    // the wait before anything had started.
                    return operations.size() == 2 &&
                           std::ranges::all_of(operations, [](const auto& operation) {
                               // An operation may be on the bus before it has a task, so the
                               // pointer is tested before its future is read.
                               return operation->task() && operation->task()->future.isFinished();
                           });
                }).satisfied);
    ASSERT_TRUE(testloop::runUntil([&] { return model.bus().passwordRequest().has_value(); }).satisfied);
    // Only now, with both first attempts over and one prompt still unanswered, do the two requests
    // really compete for the bus.
    user.releasePasswordPrompts();
    ASSERT_TRUE(testloop::runUntilDone(first).satisfied);
    ASSERT_TRUE(testloop::runUntilDone(second).satisfied);

    // Whichever first attempt ends first asks first; the other waits for its answer.
    ASSERT_EQ(user.passwordPrompts.size(), 2u);
    QStringList asked{user.passwordPrompts[0].name, user.passwordPrompts[1].name};
    asked.sort();
    EXPECT_EQ(asked, QStringList({"first.zip", "second.zip"}));
    EXPECT_EQ(testsupport::readFile(dir / "first" / "a.txt"), "a");
    EXPECT_EQ(testsupport::readFile(dir / "second" / "a.txt"), "a");
    EXPECT_TRUE(user.alerts.empty());
}
