/*
 * Produces real archives in a temporary folder and reads them back with 7zz, xz, bzip2, unzip or
 * readArchive, so the checks rest on the bytes on disk and not on what Writer says of itself. The
 * fixture supplies the folder and one compressible source file. A Writer is built from an output
 * path and a spec, takes entries through a shared copy buffer, and is closed by finish(), which
 * must run before the output is read back. Other tests take the failing paths: refused entries, an
 * output that cannot be created, cancellation, use after finish() and a writer dropped halfway.
 */
#include "ArchiveError.h"
#include "EngineSetup.h"
#include "EngineTestSupport.h"
#include "TestSupport.h"
#include "Writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <vector>

using namespace testsupport;
using ArchiveEngine::Writer;

namespace {

// Compressible text: a level or method that does not compress shows in the output size.
std::string text(size_t lines) {
    std::string out;
    for (size_t i = 0; i < lines; ++i)
        out += "line " + std::to_string(i) + " of some very ordinary text\n";
    return out;
}

// Owns the copy buffer that addFile reads through. The span is only a view, so the Buffer must
// outlive the calls that use it. Its size also sets the chunk size that the cancellation test
// expects.
struct Buffer {
    std::vector<char> bytes = std::vector<char>(ArchiveEngine::dataBufferSize);
    std::span<char> span() { return bytes; }
};

// Writes one file `name` with `contents` into a new archive at `out`.
void writeOneFile(const fs::path& out, const WriterSpec& spec, const fs::path& source) {
    Buffer buffer;
    Writer writer(out, spec);
    writer.addFile("f.txt", source, buffer.span());
    // Completes the archive on disk; the callers run tools on the file as soon as this returns.
    writer.finish();
}

// The value of the first "Method = …" line that 7zz prints for the archive.
std::string methodOf(const fs::path& archive, const std::string& password = "x") {
    // Passing a password on the command line keeps 7zz from prompting for one, which would stall
    // the test.
    const auto listing = run("7zz l -slt -p" + password + " " + shellQuoted(archive));
    const auto at = listing.output.find("\nMethod = ");
    // Returning the whole listing puts the tool's output into the failure message of the
    // comparison that follows.
    if (at == std::string::npos)
        return "(none) " + listing.output;
    // The match begins with a newline, so the search for the line's end starts one character
    // later. The 10 below is the length of the searched text, that newline included: "\nMethod =
    // Store\n" gives "Store".
    const auto end = listing.output.find('\n', at + 1);
    return listing.output.substr(at + 10, end - at - 10);
}

class WriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test sees the source file
        // missing.
        if (!hasTool("7zz") || !hasTool("bsdtar") || !hasTool("xz"))
            GTEST_SKIP() << "peer tools missing";
        writeFile(source, text(20000));
    }
    TempDir dir;
    // Must stay below dir: members are initialised in declaration order, and this path is built
    // from dir.
    fs::path source = dir / "f.txt";
};

// Levels below 0 act as 0 and levels above 9 as 9. For 7Z the number after LZMA2 is the power of
// two of the dictionary size, so 26 means 64 MiB, and level 12 must give the same as level 9.
TEST_F(WriterTest, ZipAndSevenZipMethodFollowsTheClampedLevel) {
    const struct {
        OutFormat format;
        int level;
        std::string method;
    } cases[] = {
        {OutFormat::zip, 0, "Store"},         {OutFormat::zip, -3, "Store"},
        {OutFormat::zip, 5, "Deflate"},       {OutFormat::zip, 12, "Deflate"},
        {OutFormat::sevenZip, 0, "Copy"},     {OutFormat::sevenZip, -1, "Copy"},
        {OutFormat::sevenZip, 9, "LZMA2:26"}, {OutFormat::sevenZip, 12, "LZMA2:26"},
    };
    for (const auto& c : cases) {
        const fs::path out = dir / "out";
        // Removes the previous case's output, so a leftover archive cannot satisfy this case. A
        // missing file is no error here, as on the first pass.
        fs::remove(out);
        writeOneFile(out, {c.format, c.level, {}, ZipEncryption::aes256}, source);
        EXPECT_EQ(methodOf(out), c.method) << rawValue(c.format) << " " << c.level;
        EXPECT_EQ(run("7zz t " + shellQuoted(out)).exitCode, 0);
    }
}

TEST_F(WriterTest, FilterLevelsAreClampedToWhatEachFilterTakes) {
    // gzip and bzip2 never go below 1 (0 would store); xz passes 0 through; nothing goes above 9.
    const auto gzipFlags = [](const fs::path& file) { return static_cast<unsigned char>(readFile(file)[8]); };
    const auto xzDictionary = [](const fs::path& file) {
        const auto info = run("xz -lvv " + shellQuoted(file)).output;
        // The option text is 13 characters long, and the value ends at the next space or newline:
        // "--lzma2=dict=64MiB" gives "64MiB". Without a match the full output is returned, to show
        // up in the failure.
        const auto at = info.find("--lzma2=dict=");
        return at == std::string::npos ? info : info.substr(at + 13, info.find_first_of(" \n", at) - at - 13);
    };
    const fs::path gz = dir / "f.gz", xz = dir / "f.xz", bz2 = dir / "f.bz2";
    for (int level : {0, -5, 1}) {
        fs::remove(gz);
        writeOneFile(gz, {OutFormat::gz, level, {}, ZipEncryption::aes256}, source);
        // Byte 8 of a gzip header holds the extra flags: 4 marks the fastest compression, 2 the
        // strongest. That makes the clamped level visible without unpacking.
        EXPECT_EQ(gzipFlags(gz), 4) << "gzip level 1 expected for " << level;
        EXPECT_LT(fs::file_size(gz), fs::file_size(source) / 4);
    }
    fs::remove(gz);
    writeOneFile(gz, {OutFormat::tarGz, 12, {}, ZipEncryption::aes256}, source);
    EXPECT_EQ(gzipFlags(gz), 2) << "gzip level 9 expected";

    // The dictionary size reveals the preset: 256 KiB belongs to preset 0, while preset 1 already
    // uses 1 MiB, so raising 0 to 1 would show. Level -2 becomes 0 and 40 becomes 9.
    const std::pair<int, std::string> xzCases[] = {
        {0, "256KiB"}, {-2, "256KiB"}, {9, "64MiB"}, {40, "64MiB"}};
    for (const auto& [level, dictionary] : xzCases) {
        fs::remove(xz);
        writeOneFile(xz, {OutFormat::xz, level, {}, ZipEncryption::aes256}, source);
        EXPECT_EQ(xzDictionary(xz), dictionary) << level;
    }
    for (int level : {0, 12}) {
        fs::remove(bz2);
        writeOneFile(bz2, {OutFormat::bz2, level, {}, ZipEncryption::aes256}, source);
        // The exit code of the pipeline is that of cmp, so 0 means the unpacked bytes equal the
        // source.
        EXPECT_EQ(run("bzip2 -dc " + shellQuoted(bz2) + " | cmp -s - " + shellQuoted(source)).exitCode, 0);
        EXPECT_LT(fs::file_size(bz2), fs::file_size(source) / 4);
    }
}

// An empty password counts as none, and a 7Z archive ignores the password it is given.
TEST_F(WriterTest, OnlyZipWithAPasswordIsEncrypted) {
    const struct {
        OutFormat format;
        ZipEncryption encryption;
        std::optional<std::string> password;
        std::string method;
    } cases[] = {
        {OutFormat::zip, ZipEncryption::aes256, "s3cret", "AES-256 Deflate"},
        {OutFormat::zip, ZipEncryption::zipCrypto, "s3cret", "ZipCrypto Deflate"},
        {OutFormat::zip, ZipEncryption::aes256, "", "Deflate"},
        {OutFormat::zip, ZipEncryption::zipCrypto, std::nullopt, "Deflate"},
        {OutFormat::sevenZip, ZipEncryption::aes256, "s3cret", "LZMA2:23"},
    };
    for (const auto& c : cases) {
        const fs::path out = dir / "out";
        const fs::path unpacked = dir / "unpacked";
        fs::remove(out);
        // Without this, an f.txt unpacked by an earlier case could hide an extraction that wrote
        // nothing.
        fs::remove_all(unpacked);
        writeOneFile(out, {c.format, 5, c.password, c.encryption}, source);
        EXPECT_EQ(methodOf(out, "s3cret"), c.method);
        // True for "AES-256 Deflate" and "ZipCrypto Deflate", false for plain "Deflate" and for
        // "LZMA2:23", which has no Deflate in it.
        const bool encrypted = c.method.find("Deflate") != std::string::npos && c.method != "Deflate";
        // Encrypted entries open only with the password; the others open without one.
        const std::string password = encrypted ? "s3cret" : "";
        EXPECT_EQ(
            run("7zz x -y -p" + password + " -o" + shellQuoted(unpacked) + " " + shellQuoted(out)).exitCode,
            0);
        EXPECT_EQ(readFile(unpacked / "f.txt"), readFile(source));
        if (encrypted) {
            EXPECT_NE(run("7zz t -pwrong " + shellQuoted(out)).exitCode, 0);
        }
    }
    if (hasTool("unzip")) { // Info-ZIP reads ZipCrypto (not AES)
        const fs::path out = dir / "crypt.zip";
        writeOneFile(out, {OutFormat::zip, 5, "s3cret", ZipEncryption::zipCrypto}, source);
        EXPECT_EQ(run("unzip -P s3cret -p " + shellQuoted(out) + " f.txt | cmp -s - " + shellQuoted(source))
                      .exitCode,
                  0);
    }
}

TEST_F(WriterTest, EntriesCarryTheirNamesTypesPermissionsAndDates) {
    const Date date{std::chrono::seconds(1600000000)};
    ::chmod(source.c_str(), 0600);
    writeFile(dir / "g.txt", "gee");
    for (OutFormat format : {OutFormat::zip, OutFormat::tar, OutFormat::sevenZip}) {
        const fs::path out = dir / ("out." + std::string(fileExtension(format)));
        Buffer buffer;
        Writer writer(out, {format, 5, {}, ZipEncryption::aes256});
        // The folder is named without a trailing slash but is read back as "a/b/". The sticky bit
        // in 01777 does not come back either: 0777 is expected below.
        writer.addDirectory("a/b", 01777, date);
        writer.addSymlink("a/link", "../f.txt", date);
        writer.addFile("a/b/f.txt", source, buffer.span());            // the file's own 0600
        writer.addFile("a/g.txt", dir / "g.txt", buffer.span(), 0640); // an explicit permission
        writer.finish();

        std::map<std::string, Entry> byPath; // 7Z stores entries in an order of its own
        for (const Entry& e : readArchive(out))
            byPath[e.path] = e;
        ASSERT_EQ(byPath.size(), 4u) << rawValue(format);
        // Looking up a missing name would insert an empty Entry, so the count is asserted first.
        // Later lookups do not invalidate these references, since map elements stay in place.
        const Entry& folder = byPath["a/b/"];
        const Entry& link = byPath["a/link"];
        EXPECT_EQ(folder.type, Entry::Type::directory);
        EXPECT_EQ(folder.mtime, 1600000000);
        EXPECT_EQ(link.type, Entry::Type::symlink);
        EXPECT_EQ(link.linkTarget, "../f.txt");
        // Compared inside EXPECT_TRUE, so a mismatch does not print two texts of about 750 kB
        // each.
        EXPECT_TRUE(byPath["a/b/f.txt"].contents == readFile(source));
        EXPECT_EQ(byPath["a/g.txt"].contents, "gee");
        EXPECT_EQ(folder.mode, 0777);
        EXPECT_EQ(link.mode, 0755);
        EXPECT_EQ(byPath["a/b/f.txt"].mode, 0600);
        EXPECT_EQ(byPath["a/g.txt"].mode, 0640);
    }
}

// The folder and the link are dropped without an error and do not use up the single entry: the
// first addFile still succeeds, and only the second throws.
TEST_F(WriterTest, SingleStreamFormatsTakeOneFileAndIgnoreFoldersAndLinks) {
    const fs::path out = dir / "f.gz";
    Buffer buffer;
    Writer writer(out, {OutFormat::gz, 5, {}, ZipEncryption::aes256});
    writer.addDirectory("folder", 0755, std::nullopt);
    writer.addSymlink("link", "f.txt", std::nullopt);
    writer.addFile("f.txt", source, buffer.span());
    try {
        writer.addFile("second.txt", source, buffer.span());
        FAIL() << "a second entry was accepted";
    } catch (const ArchiveError& error) {
        EXPECT_TRUE(error.message().starts_with("data: ")) << error.message();
    }
}

TEST_F(WriterTest, FailuresNameTheirStep) {
    try {
        Writer writer(dir / "missing" / "out.zip", {OutFormat::zip, 5, {}, ZipEncryption::aes256});
        FAIL() << "opened an output in a missing folder";
    } catch (const ArchiveError& error) {
        EXPECT_TRUE(error.message().starts_with("Cannot create file: ")) << error.message();
    }
    // The constructor opens the output and must not create missing parent folders on the way.
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// An entry without a name is refused before libarchive sees it, and the archive stays usable.
TEST_F(WriterTest, NamelessEntriesAreRefused) {
    for (const OutFormat format : {OutFormat::zip, OutFormat::sevenZip, OutFormat::tar}) {
        SCOPED_TRACE(std::string(rawValue(format)));
        const fs::path out = dir / ("out." + std::string(fileExtension(format)));
        Buffer buffer;
        Writer writer(out, {format, 5, {}, ZipEncryption::aes256});
        const auto refused = [](const std::function<void()>& step) {
            try {
                step();
                ADD_FAILURE() << "a nameless entry was written";
            } catch (const ArchiveError& error) {
                EXPECT_EQ(error.message(), Writer::unnamedEntry);
            }
        };
        // The refusals come before the valid entry, so the single entry read back shows that none
        // of them left a partial header behind.
        refused([&] { writer.addSymlink("", "", std::nullopt); });
        refused([&] { writer.addFile("", source, buffer.span()); });
        refused([&] { writer.addDirectory("", 0755, std::nullopt); });
        writer.addFile("f.txt", source, buffer.span());
        writer.finish();
        const std::vector<Entry> entries = readArchive(out);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].path, "f.txt");
    }
}

TEST_F(WriterTest, CancellingStopsBeforeTheNextChunk) {
    // Uncancelled, this would be copied in four chunks: three full buffers and one of 10 bytes.
    // The stop is requested from the first callback, so exactly one full chunk is reported.
    writeFile(source, randomBytes(3 * ArchiveEngine::dataBufferSize + 10));
    Buffer buffer;
    Writer writer(dir / "out.tar", {OutFormat::tar, 0, {}, ZipEncryption::aes256});
    std::stop_source stop;
    std::vector<size_t> chunks;
    const auto onChunk = [&](size_t bytes) {
        chunks.push_back(bytes);
        stop.request_stop();
    };
    try {
        writer.addFile("big", source, buffer.span(), std::nullopt, onChunk, stop.get_token());
        FAIL() << "not cancelled";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error, ArchiveError::cancelled());
    }
    EXPECT_EQ(chunks, std::vector<size_t>{ArchiveEngine::dataBufferSize});
}

TEST_F(WriterTest, FinishClosesOnceAndLaterUseIsRefused) {
    Buffer buffer;
    Writer writer(dir / "out.zip", {OutFormat::zip, 5, {}, ZipEncryption::aes256});
    writer.addFile("f.txt", source, buffer.span());
    writer.finish();
    writer.finish();
    // Adding after finish() throws std::logic_error, not ArchiveError, which separates a caller's
    // mistake from an archive failure. The second finish() above does nothing, and the entry
    // already written stays readable.
    EXPECT_THROW(writer.addDirectory("late", 0755, std::nullopt), std::logic_error);
    EXPECT_EQ(readArchive(dir / "out.zip").size(), 1u);
}

TEST_F(WriterTest, ASourceThatIsNoLongerARegularFileIsRefused) {
    // Chosen as files, then replaced: a pipe would block the copy forever, a folder reads as an error.
    const fs::path pipe = dir / "pipe", folder = dir / "folder", missing = dir / "missing";
    // Nothing ever opens the other end of this pipe, so a plain blocking open for reading would
    // never return.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    fs::create_directory(folder);
    Buffer buffer;
    Writer writer(dir / "out.tar", {OutFormat::tar, 0, {}, ZipEncryption::aes256});
    for (const fs::path& path : {pipe, folder}) {
        try {
            writer.addFile("x", path, buffer.span());
            FAIL() << path;
        } catch (const ArchiveError& error) {
            EXPECT_EQ(error.message(), "Cannot read " + path.string());
        }
    }
    // A missing source surfaces as the filesystem library's own exception, unlike the pipe and the
    // folder, so callers have to expect both types.
    EXPECT_THROW(writer.addFile("x", missing, buffer.span()), fs::filesystem_error);
}

// A writer dropped in the middle of an entry whose header declares far more than was written (a copy
// that failed or was cancelled) is freed at once: libarchive would pad such an entry to its size on
// closing, 2^62 bytes here, compressed for nothing into the dropped output.
TEST_F(WriterTest, DroppingAWriterInsideAHugeEntryEndsAtOnce) {
    for (const OutFormat format : {OutFormat::tar, OutFormat::tarGz, OutFormat::tarBz2, OutFormat::tarXz,
                                   OutFormat::sevenZip, OutFormat::zip, OutFormat::gz}) {
        SCOPED_TRACE(std::string(rawValue(format)));
        // The writer lives inside the timed function, so its destructor counts towards the 30
        // seconds. There is no finish() call: leaving the scope with 5 of the 2^62 declared bytes
        // written is the case under test.
        endsWithin(std::chrono::seconds(30), [&] {
            Writer writer(dir / ("out." + std::string(fileExtension(format))),
                          {format, 5, {}, ZipEncryption::aes256});
            writer.writeFileHeader("a.txt", 0644, int64_t{1} << 62, std::nullopt);
            writer.writeData("hello", 5);
        });
    }
}

} // namespace
