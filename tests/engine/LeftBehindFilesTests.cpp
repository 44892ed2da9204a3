// What a write leaves behind when its process is killed goes; what a running write makes stays. Killed
// writers are real child processes stopped in the middle of their work and ended with SIGKILL.

#include "Create.h"
#include "Extract.h"
#include "HeldFile.h"
#include "LeftBehindFiles.h"
#include "PausedChild.h"
#include "SaveStepObservers.h"
#include "Rewrite.h"
#include "TempOutput.h"
#include "TestSupport.h"
#include "Uuid.h"
#include "WriterInChild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>

using namespace testsupport;

namespace {

const WriterSpec zipSpec{OutFormat::zip, 1, std::nullopt, ZipEncryption::aes256};

// A write in a child process that stops at its first progress report, its temporary output in
// `tempFolder` half written.
using WriteInChild =
    std::function<void(const fs::path& files, const fs::path& tempFolder, const ProgressHandler& stopHere)>;

struct WriteKind {
    const char* name;
    WriteInChild write;
};

void PrintTo(const WriteKind& kind, std::ostream* out) {
    *out << kind.name;
}

const WriteKind writeKinds[] = {
    {"create",
     [](const fs::path& files, const fs::path& tempFolder, const ProgressHandler& stopHere) {
         ArchiveEngine::create({files / "data.bin"}, files / "new.zip", zipSpec, false, stopHere, {},
                               tempFolder);
     }},
    {"edit",
     [](const fs::path& files, const fs::path& tempFolder, const ProgressHandler& stopHere) {
         ArchiveEngine::rewrite(files / "old.zip", files / "old.zip", zipSpec, std::nullopt,
                                {.deletes = {"x.txt"}}, stopHere, {}, tempFolder);
     }},
};

class KilledWriteTest : public ::testing::TestWithParam<WriteKind> {
protected:
    void SetUp() override {
        writeFile(files / "data.bin", randomBytes(4 << 20));
        writeArchive(files / "old.zip",
                     {Entry::file("x.txt", "x"), Entry::file("data.bin", readFile(files / "data.bin"))});
    }

    // Starts the write in a child process, stopped half-way, with its output in `tempFolder`.
    std::unique_ptr<PausedChild> startWrite(const fs::path& tempFolder) {
        return std::make_unique<PausedChild>([&](const std::function<void()>& pause) {
            GetParam().write(files.path(), tempFolder, [&](const OpProgress&) { pause(); });
        });
    }

    TempDir files;
};

TEST_P(KilledWriteTest, ItsTemporaryOutputGoesWhileARunningWritesStays) {
    TempDir killedTemp;
    TempDir runningTemp;
    const auto killed = startWrite(killedTemp.path());
    const auto running = startWrite(runningTemp.path());
    ASSERT_TRUE(killed->paused());
    ASSERT_TRUE(running->paused());
    killed->kill();
    ASSERT_EQ(sortedNamesIn(killedTemp.path()).size(), 1u);
    const std::vector<std::string> runningOutput = sortedNamesIn(runningTemp.path());
    ASSERT_EQ(runningOutput.size(), 1u);
    // A spool file named after each output, as an edit makes them.
    for (const TempDir* temp : {&killedTemp, &runningTemp})
        writeFile(temp->path() / (sortedNamesIn(temp->path()).front() + ".spool"), "spooled");

    ArchiveEngine::removeLeftTempOutputs(killedTemp.path());
    ArchiveEngine::removeLeftTempOutputs(runningTemp.path());

    EXPECT_EQ(sortedNamesIn(killedTemp.path()), std::vector<std::string>{});
    EXPECT_EQ(sortedNamesIn(runningTemp.path()),
              (std::vector<std::string>{runningOutput.front(), runningOutput.front() + ".spool"}));
}

INSTANTIATE_TEST_SUITE_P(Writes, KilledWriteTest, ::testing::ValuesIn(writeKinds),
                         [](const auto& info) { return std::string(info.param.name); });

std::string outputName(const std::string& destination) {
    return "ombrix-" + ArchiveEngine::newUuid() + "-" + destination;
}

std::string stagingName(const std::string& destination) {
    return ".ombrix-" + ArchiveEngine::newUuid() + "-" + destination;
}

TEST(LeftTempOutputsTest, OnlyOutputsThatNobodyHoldsGoAndNothingElse) {
    TempDir temp;
    const std::string killed = outputName("big.zip");
    const std::string running = outputName("big.zip");
    const std::string earlier = outputName("old.tar.gz"); // an earlier version's, never held
    const std::string loneSpool = outputName("x.7z") + ".spool";
    const std::string folder = outputName("folder");
    const std::string link = outputName("link");
    const std::string linked = outputName("linked");
    auto killedWriter = writerInChild(temp / killed);
    const auto runningWriter = writerInChild(temp / running);
    ASSERT_TRUE(killedWriter->paused() && runningWriter->paused());
    killedWriter->kill();
    for (const std::string& name :
         {killed + ".spool", killed + ".spool.0", running + ".spool", earlier, loneSpool,
          std::string("ombrix-not-a-uuid-big.zip"), std::string("org.ombrix.Ombrix.lock"),
          "ombrix-" + ArchiveEngine::newUuid()})
        writeFile(temp / name, "x");
    fs::create_directory(temp / folder);
    fs::create_directory(temp / "OmbrixTemp");
    fs::create_symlink(temp / earlier, temp / link);
    writeFile(temp / linked, "x");
    fs::create_hard_link(temp / linked, temp / "elsewhere");

    std::vector<std::string> kept = sortedNamesIn(temp.path());
    std::erase_if(kept, [&](const std::string& name) {
        return name.starts_with(killed) || name == earlier || name == loneSpool;
    });
    ArchiveEngine::removeLeftTempOutputs(temp.path());

    EXPECT_EQ(sortedNamesIn(temp.path()), kept);
}

TEST(LeftStagingCopiesTest, OnlyTheArchivesOwnCopiesThatNobodyHoldsGo) {
    TempDir folder;
    writeFile(folder / "a.zip", "archive");
    const std::string killed = stagingName("a.zip");
    const std::string running = stagingName("a.zip");
    const std::string nested = stagingName(stagingName("a.zip")); // staged for a hidden name
    auto killedWriter = writerInChild(folder / killed);
    const auto runningWriter = writerInChild(folder / running);
    ASSERT_TRUE(killedWriter->paused() && runningWriter->paused());
    killedWriter->kill();
    for (const std::string& name :
         {nested, stagingName("b.zip"), stagingName("a.zip.001"), stagingName("xa.zip"),
          std::string(".ombrix-not-a-uuid-a.zip"), ".ombrix-" + ArchiveEngine::newUuid(), outputName("a.zip"),
          std::string("b.zip")})
        writeFile(folder / name, "x");
    const std::string staysFolder = stagingName("a.zip");
    fs::create_directory(folder / staysFolder);

    std::vector<std::string> kept = sortedNamesIn(folder.path());
    std::erase_if(kept, [&](const std::string& name) { return name == killed || name == nested; });
    ArchiveEngine::removeLeftStagingCopies(folder / "a.zip");

    EXPECT_EQ(sortedNamesIn(folder.path()), kept);
}

// A name too long to follow ".ombrix-<UUID>-" is staged as ".ombrix-<UUID>" alone.
TEST(LeftStagingCopiesTest, TheBareHiddenNameOfALongArchiveNameGoes) {
    TempDir folder;
    const std::string longName = std::string(220, 'n') + ".zip";
    writeFile(folder / longName, "archive");
    const std::string bare = ".ombrix-" + ArchiveEngine::newUuid();
    writeFile(folder / bare, "copy");

    ArchiveEngine::removeLeftStagingCopies(folder / "short.zip");
    EXPECT_TRUE(fs::exists(folder / bare));
    ArchiveEngine::removeLeftStagingCopies(folder / longName);
    EXPECT_EQ(sortedNamesIn(folder.path()), std::vector<std::string>{longName});
}

// Whether `folder` holds a hidden copy beside an item, as hiddenSiblingURL names them.
bool holdsHiddenCopy(const fs::path& folder) {
    const auto names = sortedNamesIn(folder);
    return std::ranges::any_of(names, [](const std::string& name) { return name.starts_with(".ombrix-"); });
}

// A new archive copied in from another disk waits complete under a hidden name beside the old one; a
// look for left copies meanwhile (the archive opened in another window) leaves it alone. The look runs
// when the hidden copy has reached the disk, just before it takes the archive's name.
TEST(RunningWriteTest, TheHiddenCopyOfASaveFromAnotherDiskStays) {
    SmallFileSystem otherDisk("1m");
    if (!otherDisk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    TempDir temp;
    const fs::path output = temp / "output.zip";
    const fs::path archive = otherDisk.path() / "a.zip";
    writeFile(output, "new archive");
    bool looked = false;
    bool keptWhileWritten = false;
    const testsupport::SaveStepHook hook([&](ArchiveEngine::SaveStep step, int) {
        if (looked || step != ArchiveEngine::SaveStep::fileFlushed || !holdsHiddenCopy(otherDisk.path()))
            return;
        looked = true;
        ArchiveEngine::removeLeftStagingCopies(archive);
        keptWhileWritten = holdsHiddenCopy(otherDisk.path());
    });

    ArchiveEngine::moveIntoPlace(output, archive);

    EXPECT_TRUE(looked);
    EXPECT_TRUE(keptWhileWritten);
    EXPECT_EQ(readFile(archive), "new archive");
    EXPECT_EQ(sortedNamesIn(otherDisk.path()), std::vector<std::string>{"a.zip"});
}

// An extraction that replaces a file writes the new one under a hidden name beside it; a look for left
// copies while it is written (the old file is an archive being opened) leaves it alone.
TEST(RunningWriteTest, TheHiddenFileOfAReplacingExtractionStays) {
    TempDir dir;
    const std::string data = randomBytes(4 << 20);
    writeArchive(dir / "pack.zip", {Entry::file("a.zip", data)}, spec("zip", "", "zip:compression=store"));
    writeFile(dir / "out" / "a.zip", "old archive");
    bool hiddenWhileWritten = false;
    bool keptWhileWritten = false;
    const auto look = [&](const OpProgress&) {
        if (!holdsHiddenCopy(dir / "out")) {
            // Reports come at most every 0.1 s: past that, the next one comes while the data is written.
            std::this_thread::sleep_for(std::chrono::milliseconds(110));
            return;
        }
        if (hiddenWhileWritten)
            return;
        hiddenWhileWritten = true;
        ArchiveEngine::removeLeftStagingCopies(dir / "out" / "a.zip");
        keptWhileWritten = holdsHiddenCopy(dir / "out");
    };

    const ExtractResult result = ArchiveEngine::extract(dir / "pack.zip", dir / "out", std::nullopt,
                                                        std::nullopt, {}, OverwriteMode::replace, look);

    ASSERT_TRUE(hiddenWhileWritten);
    EXPECT_TRUE(keptWhileWritten);
    EXPECT_EQ(result.files, 1);
    EXPECT_EQ(readFile(dir / "out" / "a.zip"), data);
}

// The lock is the open file's, not the process's: a file this very process still writes is told apart
// from one it has let go.
TEST(HeldFileTest, AFileHeldInThisProcessStaysUntilItIsLetGo) {
    TempDir temp;
    const fs::path output = temp / outputName("in.zip");
    {
        const ArchiveEngine::HeldFile held(output, 0600);
        ArchiveEngine::removeLeftTempOutputs(temp.path());
        EXPECT_TRUE(fs::exists(output));
    }
    ArchiveEngine::removeLeftTempOutputs(temp.path());
    EXPECT_FALSE(fs::exists(output));
}

} // namespace
