/*
 * Runs real archives through ArchiveEngine::test and rewriteSpec and compares the complete
 * results. Archives are written into a temporary folder, some are then damaged, cut or split by
 * hand, and the engine reads them back. The integrity tests pin down what is counted, what becomes
 * an error line in the result and what is thrown instead. The probe table checks which formats
 * yield a WriterSpec for writing the archive again, and which yield none.
 */
#include "ArchiveError.h"
#include "EngineTestSupport.h"
#include "FormatProbe.h"
#include "IntegrityTest.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace testsupport;
using ArchiveEngine::rewriteSpec;

namespace {

// Zero-padded to three digits, so for numbers below 1000 the alphabetical order of the names is
// also their numeric order: f002.txt comes before f010.txt. The tests below rely on this when they
// expect error line n to name file n.
std::string numbered(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "f%03d.txt", n);
    return name;
}

// A stored ZIP (sizes in the local headers, so it also reads as a stream) of `count` small files whose
// data is damaged in every file, so each fails its CRC check.
fs::path zipWithDamagedFiles(const fs::path& dir, int count) {
    const fs::path in = dir / ("in" + std::to_string(count));
    for (int i = 0; i < count; ++i)
        writeFile(in / numbered(i), "contents of file number " + std::to_string(i));
    const fs::path url = dir / ("damaged" + std::to_string(count) + ".zip");
    // Storing with -0 keeps the text readable in the ZIP's bytes, so the search below can find it.
    // The shell expands * in sorted order, which makes the entries follow their numbers.
    const auto zip = run("cd " + shellQuoted(in) + " && zip -q -0 -X " + shellQuoted(url) + " *");
    EXPECT_EQ(zip.exitCode, 0) << zip.output;
    std::string bytes = readFile(url);
    // Changing one letter keeps every length and offset valid, so only the stored CRC disagrees
    // with the data. The replaced text no longer matches, and ++at moves the search on to the next
    // file.
    for (size_t at = 0; (at = bytes.find("contents of file", at)) != std::string::npos; ++at)
        bytes[at] = 'C';
    writeFile(url, bytes);
    return url;
}

} // namespace

TEST(IntegrityTest, CountsRegularFilesOnly) {
    TempDir dir;
    const std::string big = randomBytes(1200000, 5); // more than one buffer
    writeArchive(dir / "a.tar.gz",
                 {Entry::dir("d"), Entry::file("d/a.txt", "alpha"), Entry::symlink("d/l", "a.txt"),
                  Entry::file("big.bin", big), Entry::dir("empty")},
                 spec("pax", "gzip"));
    std::vector<OpProgress> reports;
    const TestResult result = ArchiveEngine::test(dir / "a.tar.gz", std::nullopt,
                                                  [&](const OpProgress& p) { reports.push_back(p); });
    // Two files count, d/a.txt with 5 bytes and big.bin; the two folders and the symlink add
    // neither files nor bytes.
    EXPECT_EQ(result, (TestResult{2, static_cast<int64_t>(5 + big.size()), {}}));
    ASSERT_FALSE(reports.empty());
    // The folder "d" comes first in the archive but gives no report of its own: the first label is
    // that of the first regular file.
    EXPECT_EQ(reports.front().label, "d/a.txt");
    // Progress is measured against the size of the compressed archive on disk, not against the
    // unpacked bytes.
    EXPECT_EQ(reports.front().total, static_cast<int64_t>(fs::file_size(dir / "a.tar.gz")));
    EXPECT_NE(reports.back().label, "Done");
}

TEST(IntegrityTest, CompressedSingleFileIsOneFileNamedAfterTheArchive) {
    TempDir dir;
    // The bzip2 format holds no file name, so the entry name "x" is lost here and the label has to
    // come from the archive's name without ".bz2".
    writeArchive(dir / "notes.txt.bz2", {Entry::file("x", std::string(100000, 'n'))}, spec("raw", "bzip2"));
    std::vector<std::string> labels;
    const TestResult result = ArchiveEngine::test(dir / "notes.txt.bz2", std::nullopt,
                                                  [&](const OpProgress& p) { labels.push_back(p.label); });
    EXPECT_EQ(result, (TestResult{1, 100000, {}}));
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), "notes.txt");
}

TEST(IntegrityTest, DamagedFilesGiveOneLineEachAndTheTestGoesOn) {
    TempDir dir;
    const fs::path url = zipWithDamagedFiles(dir.path(), 3);
    const TestResult result = ArchiveEngine::test(url);
    // A file that fails its CRC check gives an error line and is left out of the count.
    EXPECT_EQ(result.files, 0);
    ASSERT_EQ(result.errors.size(), 3u);
    EXPECT_EQ(result.errors[0].rfind("f000.txt: ", 0), 0u) << result.errors[0];
    EXPECT_EQ(result.errors[2].rfind("f002.txt: ", 0), 0u) << result.errors[2];
}

TEST(IntegrityTest, StopsAfter201Lines) {
    TempDir dir;
    const TestResult result = ArchiveEngine::test(zipWithDamagedFiles(dir.path(), 250));
    // With 250 damaged files the lines run from f000 to f200, 201 in all, and the remaining 49
    // files go unreported.
    ASSERT_EQ(result.errors.size(), 201u);
    EXPECT_EQ(result.errors.back().rfind(numbered(200) + ": ", 0), 0u) << result.errors.back();
}

TEST(IntegrityTest, HeaderDamageEndsWithAStructureLine) {
    TempDir dir;
    // 200 damaged files, then the stream breaks off inside the next header: 201 lines.
    std::string bytes = readFile(zipWithDamagedFiles(dir.path(), 200));
    bytes.resize(bytes.find("PK\x01\x02")); // no central directory: read as a stream
    // A local header takes 30 bytes before its name; the signature and ten zeros make only 14, so
    // reading ends inside it. The explicit length 4 states how many bytes of the literal are
    // taken.
    bytes += std::string("PK\x03\x04", 4) + std::string(10, '\0');
    writeFile(dir / "cut.zip", bytes);
    const TestResult result = ArchiveEngine::test(dir / "cut.zip");
    // Files f000 to f199 fill indexes 0 to 199, and the structure line still fits as the 201st.
    ASSERT_EQ(result.errors.size(), 201u);
    EXPECT_EQ(result.errors[199].rfind(numbered(199) + ": ", 0), 0u) << result.errors[199];
    EXPECT_EQ(result.errors.back().rfind("Archive structure: ", 0), 0u) << result.errors.back();

    // A file that is no archive at all is reported as an error line too, whereas rewriteSpec
    // throws the same message.
    writeFile(dir / "plain.txt", "just some text");
    EXPECT_EQ(ArchiveEngine::test(dir / "plain.txt"),
              (TestResult{0, 0, {"Archive structure: Not an archive, or the format is not supported."}}));
}

// A damaged file never counts as read, whatever the damage.
// An entry whose mode carries no file type is a file, as extraction writes it: GNU ar stores its members
// so. A tar's hard link has no type either, but holds no data: its data is tested with its target's.
TEST(IntegrityTest, EntriesWithoutAFileTypeAreTestedAsFiles) {
    if (!hasTool("ar"))
        GTEST_SKIP() << "ar missing";
    TempDir dir;
    const std::string binary = randomBytes(300, 3);
    writeGnuAr(dir / "t.ar", {{"x.txt", "text of x\n"}, {"bin.dat", binary}});
    writeArchive(dir / "links.tar", {Entry::file("a.txt", "alpha"), Entry::hardlink("b.txt", "a.txt")},
                 spec("pax"));
    // The text of x.txt is 10 bytes long, newline included. In links.tar only a.txt counts, with
    // its 5 bytes; the hard link adds nothing.
    const std::pair<const char*, TestResult> cases[] = {
        {"t.ar", {2, static_cast<int64_t>(10 + binary.size()), {}}},
        {"links.tar", {1, 5, {}}},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(ArchiveEngine::test(dir / name), expected) << name;
}

TEST(IntegrityTest, TruncatedArchivesAndSets) {
    TempDir dir;
    // Random data hardly compresses, so the .tar.gz stays near 300000 bytes and the cut at 200000
    // falls inside b.bin, after a.bin is complete.
    const std::vector<Entry> entries = {Entry::file("a.bin", randomBytes(150000, 1)),
                                        Entry::file("b.bin", randomBytes(150000, 2))};
    writeArchive(dir / "a.tar.gz", entries, spec("pax", "gzip"));
    fs::resize_file(dir / "a.tar.gz", 200000);
    writeArchive(dir / "set.zip", entries, spec("zip", "", "zip:compression=store"));
    const auto parts = splitByHand(dir / "set.zip", 100000);
    // Shortening a middle part leaves a hole of 10000 bytes in the joined set and shifts
    // everything behind it.
    fs::resize_file(parts[1], 90000);
    fs::remove(dir / "set.zip");
    for (const fs::path& url : {dir / "a.tar.gz", parts[0]}) {
        SCOPED_TRACE(url.filename());
        const TestResult result = ArchiveEngine::test(url);
        // At most one of the two files can be intact; the check leaves open whether a.bin is still
        // read.
        EXPECT_LE(result.files, 1);
        EXPECT_FALSE(result.errors.empty());
    }
}

TEST(IntegrityTest, SplitSetIsReadAcrossAllParts) {
    TempDir dir;
    writeArchive(dir / "whole.zip", {Entry::file("a.bin", randomBytes(5000, 1)), Entry::file("b.bin", "b")},
                 spec("zip", "", "zip:compression=store"));
    const auto parts = splitByHand(dir / "whole.zip", 2000);
    fs::remove(dir / "whole.zip");
    int64_t total = 0;
    const TestResult result =
        ArchiveEngine::test(parts[0], std::nullopt, [&](const OpProgress& p) { total = p.total; });
    EXPECT_EQ(result, (TestResult{2, 5001, {}}));
    int64_t sum = 0;
    for (const auto& part : parts)
        sum += static_cast<int64_t>(fs::file_size(part));
    // For a split set the progress total covers all parts together, not just the one that was
    // passed in.
    EXPECT_EQ(total, sum);
    // No spec comes back for a split set, even though its format is ZIP.
    EXPECT_EQ(rewriteSpec(parts[0]), std::nullopt);
}

TEST(IntegrityTest, PasswordErrorsAndCancellationAreThrown) {
    TempDir dir;
    writeArchive(dir / "a.zip", {Entry::file("s.txt", "secret")},
                 spec("zip", "", "zip:encryption=aes256", "pw"));
    // Password problems are thrown rather than listed as error lines. The flag tells the cases
    // apart: false when no password was given, true when the given one was wrong.
    EXPECT_EQ(errorOf([&] { ArchiveEngine::test(dir / "a.zip"); }), ArchiveError::passwordRequired(false));
    EXPECT_EQ(errorOf([&] { ArchiveEngine::test(dir / "a.zip", "nope"); }),
              ArchiveError::passwordRequired(true));
    EXPECT_EQ(ArchiveEngine::test(dir / "a.zip", "pw"), (TestResult{1, 6, {}, 1, 0}));

    std::stop_source stop;
    // Stop is requested before the test begins, so even the right password ends in cancellation.
    stop.request_stop();
    EXPECT_EQ(errorOf([&] { ArchiveEngine::test(dir / "a.zip", "pw", {}, stop.get_token()); }),
              ArchiveError::cancelled());
    EXPECT_EQ(errorOf([&] { ArchiveEngine::test(dir / "missing.zip"); })
                  .message()
                  .rfind("Cannot open archive: ", 0),
              0u);
}

TEST(FormatProbeTest, Table) {
    // One row of the table: `make` writes the archive at the given path, and an `expected` of
    // nullopt means that the probe offers no spec for writing it again.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::optional<std::string> password;
        std::optional<WriterSpec> expected;
    };
    const std::vector<Entry> files = {Entry::file("a.txt", "a"), Entry::file("b.txt", "b")};
    const auto archive = [&](ArchiveSpec s) {
        // The returned function captures by value because `s` ends with this call, while the
        // function itself runs later, in the loop over the cases.
        return [=](const fs::path& url) { writeArchive(url, files, s); };
    };
    // Fills in AES-256 for every format, since the specs are compared whole; the ZipCrypto row
    // therefore spells out its own spec.
    const auto made = [](OutFormat format, int level, std::optional<std::string> password = std::nullopt) {
        return std::optional<WriterSpec>(
            WriterSpec{format, level, std::move(password), ZipEncryption::aes256});
    };
    const Case cases[] = {
        {"tar", archive(spec("pax")), std::nullopt, made(OutFormat::tar, 6)},
        {"ustar.gz", archive(spec("ustar", "gzip")), std::nullopt, made(OutFormat::tarGz, 6)},
        {"tar.bz2", archive(spec("pax", "bzip2")), std::nullopt, made(OutFormat::tarBz2, 9)},
        {"tar.xz", archive(spec("pax", "xz")), std::nullopt, made(OutFormat::tarXz, 6)},
        {"tar.lz", archive(spec("pax", "lzip")), std::nullopt, std::nullopt},
        {"tar.gz.gz",
         [&](const fs::path& url) {
             // Wraps a finished .tar.gz in a second gzip layer. One layer around a tar can be
             // written again, two give no spec.
             writeArchive(url.string() + ".inner", files, spec("pax", "gzip"));
             writeArchive(url, {Entry::file("x", readFile(url.string() + ".inner"))}, spec("raw", "gzip"));
         },
         std::nullopt, std::nullopt},
        {"empty file", [](const fs::path& url) { writeFile(url, ""); }, std::nullopt,
         made(OutFormat::tar, 6)},
        {"zip", archive(spec("zip")), std::nullopt, made(OutFormat::zip, 6)},
        // A password given to read a plain ZIP does not make the edited archive encrypted.
        {"zip, password given", archive(spec("zip")), "pw", made(OutFormat::zip, 6)},
        {"zip, empty password", archive(spec("zip")), "", made(OutFormat::zip, 6)},
        {"encrypted zip", archive(spec("zip", "", "zip:encryption=aes256", "pw")), "pw",
         made(OutFormat::zip, 6, "pw")},
        {"encrypted zip, empty password", archive(spec("zip", "", "zip:encryption=aes256", "pw")), "",
         made(OutFormat::zip, 6, "")},
        // ZipCrypto stays ZipCrypto, which more tools can read than AES.
        {"ZipCrypto zip", archive(spec("zip", "", "zip:encryption=zipcrypt", "pw")), "pw",
         WriterSpec{OutFormat::zip, 6, "pw", ZipEncryption::zipCrypto}},
        {"7z with a password", archive(spec("7zip")), "pw", made(OutFormat::sevenZip, 6)},
        {"gz single file",
         [](const fs::path& url) { writeArchive(url, {Entry::file("x", "y")}, spec("raw", "gzip")); },
         std::nullopt, std::nullopt},
        {"iso", archive(spec("iso9660")), std::nullopt, std::nullopt},
        {"cpio", archive(spec("cpio")), std::nullopt, std::nullopt},
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The names carry no extension, so the probe has to recognise each format from its
        // content.
        const fs::path url = dir / ("probe" + std::to_string(++n));
        c.make(url);
        EXPECT_EQ(rewriteSpec(url, c.password), c.expected);
    }

    // A ZIP whose first entry is plain and a later one encrypted, probed without a password.
    writeFile(dir / "in/a.txt", "a");
    writeFile(dir / "in/b.txt", "b");
    // Two runs of zip are needed because -P would encrypt every file added in the same run.
    const auto zip = run("cd " + shellQuoted(dir / "in") + " && zip -q " + shellQuoted(dir / "mixed.zip") +
                         " a.txt && zip -q -P pw " + shellQuoted(dir / "mixed.zip") + " b.txt");
    ASSERT_EQ(zip.exitCode, 0) << zip.output;
    // The later encrypted entry neither makes the probe ask for a password nor changes the spec
    // from that of a plain ZIP.
    EXPECT_EQ(rewriteSpec(dir / "mixed.zip"), made(OutFormat::zip, 6));

    writeFile(dir / "plain.txt", "not an archive");
    EXPECT_EQ(errorOf([&] { rewriteSpec(dir / "plain.txt"); }),
              ArchiveError::failed("Not an archive, or the format is not supported."));
    EXPECT_EQ(errorOf([&] { rewriteSpec(dir / "missing.tar"); }).kind(), ArchiveError::Case::failed);
}
