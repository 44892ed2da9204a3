// Names that are not UTF-8 (Latin-1, CP437, Shift-JIS from older tools, raw bytes of Linux file names)
// are listed, extracted, tested, kept by edits and conversions, and written when archives are created.
#include "ArchiveError.h"
#include "Create.h"
#include "EngineSetup.h"
#include "EngineTestSupport.h"
#include "Extract.h"
#include "IntegrityTest.h"
#include "Listing.h"
#include "Rewrite.h"
#include "TestSupport.h"
#include "Utf8.h"
#include "Writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace testsupport;
using ArchiveEngine::create;
using ArchiveEngine::extract;
using ArchiveEngine::list;

namespace {

const std::string latinName = "caf\xE9.txt"; // "café.txt" in Latin-1: no UTF-8
const std::string shownName = "caf\xEF\xBF\xBD.txt";
const std::string latinTarget = "tar\xE9get";

std::vector<std::string> pathsOf(const ArchiveListing& listing) {
    std::vector<std::string> paths;
    for (const ArchiveItem& item : listing.items)
        paths.push_back(item.path);
    return paths;
}

std::vector<std::string> sorted(std::vector<std::string> values) {
    std::sort(values.begin(), values.end());
    return values;
}

// A ZIP made by Python's zipfile whose first entry's name is replaced by `stored` in both headers,
// with the UTF-8 flag set or cleared as `utf8Flag` says; a second entry "ok.txt" stays plain.
void makeZip(const fs::path& zip, const std::string& stored, bool utf8Flag) {
    ASSERT_EQ(stored.size(), 8u); // the placeholder's length: names keep their length
    std::string hex;
    for (unsigned char c : stored) {
        char byte[5];
        std::snprintf(byte, sizeof byte, "\\x%02x", c);
        hex += byte;
    }
    const std::string script = "import sys, zipfile\n"
                               "p = sys.argv[1]\n"
                               "with zipfile.ZipFile(p, 'w', zipfile.ZIP_DEFLATED) as z:\n"
                               "    z.writestr('PLACEHOL', b'latin data')\n"
                               "    z.writestr('ok.txt', b'ok')\n"
                               "d = bytearray(open(p, 'rb').read())\n"
                               "i = d.find(b'PK\\x03\\x04')\n"
                               "j = d.find(b'PK\\x01\\x02')\n"
                               "for at in (i + 6, j + 8):\n"
                               "    d[at + 1] |= " +
                               std::string(utf8Flag ? "0x08" : "0") +
                               "\n"
                               "d = d.replace(b'PLACEHOL', b'" +
                               hex +
                               "')\n"
                               "open(p, 'wb').write(d)\n";
    writeFile(zip.string() + ".py", script);
    const CommandResult made = run("python3 " + shellQuoted(zip.string() + ".py") + " " + shellQuoted(zip));
    ASSERT_EQ(made.exitCode, 0) << made.output;
}

// Python's view of a ZIP entry: its stored name bytes and whether the UTF-8 flag is set, one line
// per entry ("<hex of name> <flag>"); also proves that Python accepts the archive.
std::string pythonView(const fs::path& zip) {
    const CommandResult result =
        run("python3 -c \"import sys, zipfile\n"
            "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
            "    raw = i.filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')\n"
            "    print(raw.hex(), i.flag_bits & 0x800)\" " +
            shellQuoted(zip) + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

std::string hexOf(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char byte[3];
        std::snprintf(byte, sizeof byte, "%02x", c);
        out += byte;
    }
    return out;
}

class ForeignNameTest : public ::testing::Test {
protected:
    ForeignNameTest() { ArchiveEngine::localeOnce(); }
    TempDir dir;
};

// A ZIP flagged UTF-8 whose name is not (libarchive gives no name at all for it), and one stored
// without the flag in Latin-1: both entries are listed (with their packed sizes), extracted under the
// stored bytes, tested, converted to TAR, and kept exactly by an edit that only adds a folder.
TEST_F(ForeignNameTest, ZipNamesThatAreNotUtf8AreListedExtractedTestedAndKept) {
    if (!hasTool("python3"))
        GTEST_SKIP() << "python3 missing";
    for (const bool utf8Flag : {true, false}) {
        SCOPED_TRACE(utf8Flag ? "flagged UTF-8" : "no flag");
        const fs::path zip = dir / (utf8Flag ? "flagged.zip" : "plain.zip");
        makeZip(zip, latinName, utf8Flag);

        std::vector<std::string> labels;
        const ArchiveListing listing =
            list(zip, std::nullopt, [&](const OpProgress& progress) { labels.push_back(progress.label); });
        EXPECT_EQ(pathsOf(listing), (std::vector<std::string>{latinName, "ok.txt"}));
        for (const ArchiveItem& item : listing.items)
            EXPECT_TRUE(item.packed.has_value()) << item.path;
        for (const std::string& label : labels)
            EXPECT_TRUE(ArchiveEngine::isValidUtf8(label)) << label;

        const fs::path out = dir / (zip.stem().string() + "-out");
        const ExtractResult extracted = extract(zip, out);
        EXPECT_EQ(extracted.files, 2);
        EXPECT_TRUE(extracted.warnings.empty());
        EXPECT_EQ(readFile(out / latinName), "latin data");

        const TestResult tested = ArchiveEngine::test(zip);
        EXPECT_EQ(tested.files, 2);
        EXPECT_TRUE(tested.errors.empty());

        const fs::path tar = dir / (zip.stem().string() + ".tar");
        ArchiveEngine::rewrite(zip, tar, {OutFormat::tar, 6, std::nullopt, ZipEncryption::aes256},
                               std::nullopt, {}, {}, {}, dir.path());
        EXPECT_EQ(pathsOf(list(tar)), (std::vector<std::string>{latinName, "ok.txt"}));

        ArchiveEngine::rewrite(zip, zip, {OutFormat::zip, 6, std::nullopt, ZipEncryption::aes256},
                               std::nullopt, {.newFolders = {"new"}}, {}, {}, dir.path());
        EXPECT_EQ(pathsOf(list(zip)), (std::vector<std::string>{latinName, "ok.txt", "new"}));
        // Written as the stored bytes without the UTF-8 flag, which peers accept.
        EXPECT_NE(pythonView(zip).find(hexOf(latinName) + " 0"), std::string::npos) << pythonView(zip);
    }
}

// Creating archives of a folder that holds a file named in Latin-1 and a link whose target is not
// UTF-8: ZIP keeps the bytes without the UTF-8 flag, TAR keeps them (peers read them back), and 7Z,
// which stores names in Unicode, refuses with a message naming the entry; a link target, stored as
// data in 7Z, is kept there as well.
TEST_F(ForeignNameTest, ArchivesAreCreatedFromFilesWhoseNamesAreNotUtf8) {
    const fs::path folder = dir / "src";
    writeFile(folder / latinName, "latin data");
    fs::create_symlink(latinTarget, folder / "link");
    const auto spec = [](OutFormat format) {
        return WriterSpec{format, 5, std::nullopt, ZipEncryption::aes256};
    };

    const fs::path zip = dir / "made.zip";
    create({folder}, zip, spec(OutFormat::zip), true, {}, {}, dir.path());
    EXPECT_EQ(sorted(pathsOf(list(zip))), (std::vector<std::string>{"src", "src/" + latinName, "src/link"}));
    if (hasTool("python3")) {
        EXPECT_NE(pythonView(zip).find(hexOf("src/" + latinName) + " 0"), std::string::npos)
            << pythonView(zip);
    }

    const fs::path tar = dir / "made.tar";
    create({folder}, tar, spec(OutFormat::tar), true, {}, {}, dir.path());
    const CommandResult peer = run("bsdtar -tvf " + shellQuoted(tar));
    EXPECT_NE(peer.output.find("src/caf\\351.txt"), std::string::npos) << peer.output;
    EXPECT_NE(peer.output.find("link -> tar\\351get"), std::string::npos) << peer.output;

    const fs::path sevenZip = dir / "made.7z";
    const ArchiveError refused =
        errorOf([&] { create({folder}, sevenZip, spec(OutFormat::sevenZip), true, {}, {}, dir.path()); });
    EXPECT_EQ(refused.message(),
              "src/" + shownName + ": " + std::string(ArchiveEngine::Writer::nameNotUnicode));
    EXPECT_FALSE(fs::exists(sevenZip));

    create({folder / "link"}, sevenZip, spec(OutFormat::sevenZip), true, {}, {}, dir.path());
    const ArchiveListing links = list(sevenZip);
    ASSERT_EQ(links.items.size(), 1u);
    EXPECT_EQ(links.items[0].symlink, latinTarget);
}

// A TAR holding a Latin-1 name and a link to a Latin-1 target (written by Python's tarfile) is edited,
// and converted to ZIP and TAR with the stored bytes kept exactly; a conversion to 7Z fails clearly.
TEST_F(ForeignNameTest, EditsAndConversionsKeepTheStoredBytes) {
    if (!hasTool("python3"))
        GTEST_SKIP() << "python3 missing";
    const fs::path tar = dir / "old.tar";
    const CommandResult made = run(
        "python3 -c \"import io, sys, tarfile\n"
        "with tarfile.open(sys.argv[1], 'w', format=tarfile.GNU_FORMAT, encoding='latin-1') as t:\n"
        "    i = tarfile.TarInfo('caf\\u00e9.txt'); i.size = 10; t.addfile(i, io.BytesIO(b'latin data'))\n"
        "    i = tarfile.TarInfo('link'); i.type = tarfile.SYMTYPE; i.linkname = 'tar\\u00e9get'; "
        "t.addfile(i)\n"
        "\" " +
        shellQuoted(tar));
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const auto expectKept = [&](const fs::path& archive) {
        const ArchiveListing listing = list(archive);
        EXPECT_EQ(sorted(pathsOf(listing)), (std::vector<std::string>{latinName, "link", "new"})) << archive;
        for (const ArchiveItem& item : listing.items)
            if (item.path == "link") {
                EXPECT_EQ(item.symlink, latinTarget) << archive;
            }
    };

    ArchiveEngine::rewrite(tar, tar, {OutFormat::tar, 6, std::nullopt, ZipEncryption::aes256}, std::nullopt,
                           {.newFolders = {"new"}}, {}, {}, dir.path());
    expectKept(tar);
    for (const OutFormat format : {OutFormat::zip, OutFormat::tarGz}) {
        const fs::path converted = dir / ("converted." + std::string(fileExtension(format)));
        ArchiveEngine::rewrite(tar, converted, {format, 6, std::nullopt, ZipEncryption::aes256}, std::nullopt,
                               {}, {}, {}, dir.path());
        expectKept(converted);
        const fs::path out = dir / ("out-" + std::string(rawValue(format)));
        extract(converted, out);
        EXPECT_EQ(readFile(out / latinName), "latin data");
        EXPECT_EQ(fs::read_symlink(out / "link"), latinTarget);
    }
    const fs::path sevenZip = dir / "converted.7z";
    const ArchiveError refused = errorOf([&] {
        ArchiveEngine::rewrite(tar, sevenZip, {OutFormat::sevenZip, 6, std::nullopt, ZipEncryption::aes256},
                               std::nullopt, {}, {}, {}, dir.path());
    });
    EXPECT_EQ(refused.message(), shownName + ": " + std::string(ArchiveEngine::Writer::nameNotUnicode));
    EXPECT_FALSE(fs::exists(sevenZip));
}

// Seeds for the rewrite fuzzer: the archives above, each behind the byte that chooses converting it,
// and entry names that are not UTF-8 behind the byte that chooses writing them.
TEST_F(ForeignNameTest, WritesFuzzSeeds) {
    const char* corpus = std::getenv("OMBRIX_FUZZ_CORPUS_DIR");
    if (!corpus)
        GTEST_SKIP() << "OMBRIX_FUZZ_CORPUS_DIR not set";
    if (!hasTool("python3"))
        GTEST_SKIP() << "python3 missing";
    const fs::path seeds = fs::path(corpus) / "rewrite";
    fs::create_directories(seeds);
    makeZip(dir / "flagged.zip", latinName, true);
    makeZip(dir / "plain.zip", latinName, false);
    writeFile(seeds / "flagged-to-tar", std::string(1, '\x08') + readFile(dir / "flagged.zip"));
    writeFile(seeds / "plain-to-zip", std::string(1, '\x00') + readFile(dir / "plain.zip"));
    writeFile(seeds / "names-to-7z", "\x11" + latinName + "\nlink\n" + latinTarget + "\n" + latinName);
    writeFile(seeds / "names-to-zip", "\x03" + latinName + "\nlink\n" + latinTarget + "\nsub/" + latinName);
}

} // namespace
