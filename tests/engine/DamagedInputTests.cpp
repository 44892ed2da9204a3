#include "ArchiveError.h"
#include "EngineTestSupport.h"
#include "Extract.h"
#include "IntegrityTest.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace testsupport;
using testing::ElementsAre;

namespace {

// Runs a python3 script that writes its fixture into the folder given as its first argument.
void runPython(const fs::path& folder, const std::string& script) {
    writeFile(folder / "make.py", script);
    const auto made = run("cd " + shellQuoted(folder) + " && python3 make.py");
    ASSERT_EQ(made.exitCode, 0) << made.output;
}

} // namespace

// A pax attribute longer than libarchive accepts is dropped with a warning; the entry is still read,
// and the warning is reported with it instead of being lost.
TEST(HeaderWarningTest, ReachesExtractionWarningsAndTheTestReport) {
    if (!hasTool("python3"))
        GTEST_SKIP() << "python3 missing";
    TempDir dir;
    runPython(dir.path(), R"(
import io, tarfile
with tarfile.open('pax.tar', 'w', format=tarfile.PAX_FORMAT) as tar:
    for name, data, comment in (('big.txt', b'hello world\n', 'x' * 1000000), ('after.txt', b'after\n', None)):
        info = tarfile.TarInfo(name)
        info.size = len(data)
        if comment:
            info.pax_headers = {'comment': comment}
        tar.addfile(info, io.BytesIO(data))
)");
    const fs::path archive = dir / "pax.tar";
    const std::string warning = "big.txt: Rejecting pax extended attribute > 1MB";

    const ExtractResult extracted = ArchiveEngine::extract(archive, dir / "out");
    EXPECT_THAT(extracted.warnings, ElementsAre(warning));
    EXPECT_EQ(extracted.files, 2);
    EXPECT_EQ(readFile(dir / "out" / "after.txt"), "after\n");

    const TestResult tested = ArchiveEngine::test(archive);
    EXPECT_THAT(tested.errors, ElementsAre(warning));
    EXPECT_EQ(tested.files, 2);
}

namespace {

// `bytes` with the four bytes at `fromEnd` bytes before its end inverted.
std::string flippedNearEnd(std::string bytes, size_t fromEnd) {
    for (size_t i = bytes.size() - fromEnd; i < bytes.size() - fromEnd + 4; ++i)
        bytes[i] = static_cast<char>(~bytes[i]);
    return bytes;
}

} // namespace

// libarchive stops reading a TAR at its end marker and never checks a gzip trailer; the stream is read
// to its end after the last entry and each member's CRC-32 and length are verified.
TEST(StreamTrailerTest, DamagedGzipTrailerIsReported) {
    if (!hasTool("gzip"))
        GTEST_SKIP() << "gzip missing";
    TempDir dir;
    const std::string data = randomBytes(300 * 1024, 7);
    writeArchive(dir / "sound.tar.gz", {Entry::file("data.bin", data)}, spec("pax", "gzip"));
    writeFile(dir / "data.bin", data);
    ASSERT_EQ(
        run("gzip -c " + shellQuoted(dir / "data.bin") + " > " + shellQuoted(dir / "sound.bin.gz")).exitCode,
        0);
    struct Case {
        const char* source;
        size_t fromEnd; // 8: the CRC-32, 4: the length
        const char* damage;
    };
    for (const Case& c :
         {Case{"sound.tar.gz", 8, "incorrect data check"}, Case{"sound.tar.gz", 4, "incorrect length check"},
          Case{"sound.bin.gz", 8, "incorrect data check"}}) {
        SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.fromEnd));
        const fs::path archive = dir / ("damaged-" + std::string(c.source));
        writeFile(archive, flippedNearEnd(readFile(dir / c.source), c.fromEnd));
        ASSERT_NE(run("gzip -t " + shellQuoted(archive)).exitCode, 0);
        const std::string damage = std::string("Damaged gzip stream: ") + c.damage;

        const TestResult tested = ArchiveEngine::test(archive);
        EXPECT_EQ(tested.files, 1);
        EXPECT_THAT(tested.errors, ElementsAre("Archive structure: " + damage));

        const ArchiveError error = errorOf(
            [&] { ArchiveEngine::extract(archive, dir / "out", {}, {}, {}, OverwriteMode::replace); });
        EXPECT_EQ(error, ArchiveError::failed(damage));
    }
}

// Sound streams are never taken for damaged: several members, bytes after the last member.
TEST(StreamTrailerTest, SoundGzipStreamsPass) {
    if (!hasTool("gzip"))
        GTEST_SKIP() << "gzip missing";
    TempDir dir;
    writeFile(dir / "a.txt", randomBytes(100000, 1));
    writeFile(dir / "b.txt", randomBytes(100000, 2));
    ASSERT_EQ(run("gzip -c " + shellQuoted(dir / "a.txt") + " > " + shellQuoted(dir / "two.gz") +
                  " && gzip -c " + shellQuoted(dir / "b.txt") + " >> " + shellQuoted(dir / "two.gz"))
                  .exitCode,
              0);
    writeArchive(dir / "t.tar.gz", {Entry::file("a.txt", readFile(dir / "a.txt"))}, spec("pax", "gzip"));
    writeFile(dir / "padded.tar.gz", readFile(dir / "t.tar.gz") + std::string(1000, '\0'));
    for (const char* name : {"two.gz", "t.tar.gz", "padded.tar.gz"}) {
        SCOPED_TRACE(name);
        const TestResult tested = ArchiveEngine::test(dir / name);
        EXPECT_TRUE(tested.errors.empty());
        EXPECT_EQ(tested.files, 1);
        EXPECT_NO_THROW(ArchiveEngine::extract(dir / name, dir / "out", {}, {}, {}, OverwriteMode::replace));
    }
    EXPECT_EQ(ArchiveEngine::test(dir / "two.gz").bytes, 200000);
}

// The same for TARs compressed with bzip2 and xz, whose trailers libarchive checks once it reads them.
TEST(StreamTrailerTest, DamagedBzip2AndXzTrailersAreReported) {
    TempDir dir;
    // Zero padding after the end of the TAR (a large record size) keeps the trailer far from the last
    // entry, in compressed data a reader that stops at the TAR's end never decodes.
    writeArchive(dir / "t.tar", {Entry::file("data.bin", randomBytes(100 * 1024, 9))}, spec("pax"));
    writeFile(dir / "t.tar", readFile(dir / "t.tar") + std::string(4 * 1024 * 1024, '\0'));
    for (const char* tool : {"bzip2", "xz"}) {
        SCOPED_TRACE(tool);
        if (!hasTool(tool))
            continue;
        const fs::path sound = dir / (std::string("t.tar.") + tool);
        ASSERT_EQ(run(std::string(tool) + " -c " + shellQuoted(dir / "t.tar") + " > " + shellQuoted(sound))
                      .exitCode,
                  0);
        const fs::path archive = dir / (std::string("damaged.tar.") + tool);
        writeFile(archive, flippedNearEnd(readFile(sound), 6));
        ASSERT_NE(run(std::string(tool) + " -t " + shellQuoted(archive)).exitCode, 0);

        EXPECT_TRUE(ArchiveEngine::test(sound).errors.empty());
        EXPECT_FALSE(ArchiveEngine::test(archive).errors.empty());
        EXPECT_THROW(ArchiveEngine::extract(archive, dir / "out", {}, {}, {}, OverwriteMode::replace),
                     ArchiveError);
    }
}

// A single compressed file whose stream check fails after all its data came out is a damaged file: the
// extraction reports the damage and leaves no file behind, as it does for any file it could not finish.
TEST(StreamTrailerTest, ADamagedSingleFileLeavesNoFile) {
    TempDir dir;
    writeFile(dir / "data.bin", randomBytes(300 * 1024, 5));
    struct Case {
        const char* tool;
        const char* extension;
        size_t fromEnd; // gzip: its CRC-32; bzip2: the stream's CRC; xz: the stream footer
    };
    for (const Case& c : {Case{"gzip", ".gz", 8}, Case{"bzip2", ".bz2", 6}, Case{"xz", ".xz", 6}}) {
        SCOPED_TRACE(c.tool);
        if (!hasTool(c.tool))
            continue;
        const fs::path sound = dir / (std::string("data.bin") + c.extension);
        ASSERT_EQ(
            run(std::string(c.tool) + " -c " + shellQuoted(dir / "data.bin") + " > " + shellQuoted(sound))
                .exitCode,
            0);
        const fs::path archive = dir / (std::string("damaged.bin") + c.extension);
        writeFile(archive, flippedNearEnd(readFile(sound), c.fromEnd));
        ASSERT_NE(run(std::string(c.tool) + " -t " + shellQuoted(archive) + " 2>/dev/null").exitCode, 0);

        const fs::path out = dir / (std::string("out-") + c.tool);
        for (const OverwriteMode mode : {OverwriteMode::keepBoth, OverwriteMode::replace}) {
            const ArchiveError error =
                errorOf([&] { ArchiveEngine::extract(archive, out, {}, {}, {}, mode); });
            if (std::string(c.tool) == "gzip") {
                EXPECT_EQ(error, ArchiveError::failed("Damaged gzip stream: incorrect data check"));
            }
            EXPECT_TRUE(sortedNamesIn(out).empty()) << sortedNamesIn(out).front();
        }
        EXPECT_NO_THROW(ArchiveEngine::extract(sound, out));
        EXPECT_EQ(sortedNamesIn(out), std::vector<std::string>{"data.bin"});
    }
}
