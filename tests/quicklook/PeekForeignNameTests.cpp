// Names that are not UTF-8 (Latin-1 and CP437 from older tools, raw bytes of Linux file names, ZIP
// names flagged UTF-8 that are not) are all previewed: each entry is its own row, its undecodable bytes
// shown as U+FFFD, never dropped, never merged with another name that shows alike, never empty.

#include "PeekListing.h"
#include "QuickLookTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;
using quicklooktest::entryPaths;
using quicklooktest::fileUrl;

namespace {

const std::string latinName = "caf\xE9.txt";      // "café.txt" in Latin-1
const std::string otherLatinName = "caf\xE8.txt"; // "cafè.txt" in Latin-1: shown just like latinName
const std::string cp437Name = "caf\x82.txt";      // "café.txt" in CP437
const QString shownName = QStringLiteral("caf\uFFFD.txt");

void runOrFail(const std::string& command) {
    const CommandResult result = run(command);
    ASSERT_EQ(result.exitCode, 0) << command << "\n" << result.output;
}

std::string hexOf(const std::string& bytes) {
    std::string hex;
    for (const unsigned char c : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", c);
        hex += pair;
    }
    return hex;
}

// A ZIP made by Python's zipfile holding one-byte files with the stored names `names` and "ok.txt",
// every record's UTF-8 flag set or cleared as `utf8Flag` says (zipfile cannot write such names, so
// same-length placeholders are replaced in both headers).
void writeZip(const fs::path& zip, const std::vector<std::string>& names, bool utf8Flag) {
    std::string hexNames;
    for (const std::string& name : names)
        hexNames += " " + hexOf(name);
    writeFile(zip.string() + ".py",
              "import sys, zipfile\n"
              "path, flag, names = sys.argv[1], int(sys.argv[2]), "
              "[bytes.fromhex(h) for h in sys.argv[3:]]\n"
              "holders = [str(i).rjust(len(n), 'P').encode() for i, n in enumerate(names)]\n"
              "with zipfile.ZipFile(path, 'w') as z:\n"
              "    for h in holders: z.writestr(h.decode(), b'x')\n"
              "    z.writestr('ok.txt', b'ok')\n"
              "d = bytearray(open(path, 'rb').read())\n"
              "for h, n in zip(holders, names): d = d.replace(h, n)\n"
              "for sig, at in ((b'PK\\x03\\x04', 7), (b'PK\\x01\\x02', 9)):\n"
              "    i = d.find(sig)\n"
              "    while i >= 0:\n"
              "        d[i + at] = d[i + at] | 0x08 if flag else d[i + at] & ~0x08\n"
              "        i = d.find(sig, i + 4)\n"
              "open(path, 'wb').write(d)\n");
    runOrFail("python3 " + shellQuoted(zip.string() + ".py") + " " + shellQuoted(zip) + " " +
              (utf8Flag ? "1" : "0") + hexNames);
}

// A GNU tar made by Python's tarfile holding one-byte files with the stored names `names` and "ok.txt".
void writePythonTar(const fs::path& tar, const std::vector<std::string>& names) {
    std::string hexNames;
    for (const std::string& name : names)
        hexNames += " " + hexOf(name);
    runOrFail(
        "python3 -c \"import io, sys, tarfile\n"
        "with tarfile.open(sys.argv[1], 'w', format=tarfile.GNU_FORMAT, errors='surrogateescape') as t:\n"
        "    for n in [bytes.fromhex(h) for h in sys.argv[2:]] + [b'ok.txt']:\n"
        "        info = tarfile.TarInfo(n.decode('utf-8', 'surrogateescape'))\n"
        "        info.size = 1\n"
        "        t.addfile(info, io.BytesIO(b'x'))\" " +
        shellQuoted(tar) + hexNames);
}

// A tar made by bsdtar from files on disk named `names`, and "ok.txt".
void writeBsdtarTar(const fs::path& tar, const std::vector<std::string>& names) {
    const fs::path source = tar.string() + ".d";
    for (const std::string& name : names)
        writeFile(source / name, "x");
    writeFile(source / "ok.txt", "ok");
    runOrFail("cd " + shellQuoted(source) + " && LC_ALL=C bsdtar -cf " + shellQuoted(tar) + " *");
}

} // namespace

TEST(PeekForeignNameTests, EveryEntryIsListedWhateverTheBytesOfItsName) {
    if (!hasTool("python3"))
        GTEST_SKIP() << "python3 missing";
    TempDir dir;
    std::vector<std::pair<std::string, QStringList>> cases = {
        {"python.tar", {shownName, shownName, "ok.txt"}},
        {"plain.zip", {shownName, shownName, "ok.txt"}},
        {"flagged.zip", {shownName, shownName, "ok.txt"}},
    };
    writePythonTar(dir / "python.tar", {latinName, otherLatinName});
    writeZip(dir / "plain.zip", {cp437Name, latinName}, false);
    writeZip(dir / "flagged.zip", {latinName, otherLatinName}, true);
    if (hasTool("bsdtar")) {
        writeBsdtarTar(dir / "bsdtar.tar", {latinName, otherLatinName});
        cases.push_back({"bsdtar.tar", {shownName, shownName, "ok.txt"}});
    }

    for (const auto& [name, shown] : cases) {
        const PeekListing listing = PeekListing::read(fileUrl(dir / name));
        EXPECT_FALSE(listing.error) << name;
        EXPECT_FALSE(listing.damaged) << name;
        EXPECT_EQ(entryPaths(listing), shown) << name;
    }
}

// libarchive gives no name at all for a ZIP name flagged UTF-8 that is not (here read by libarchive,
// since data before the first record hides the ZIP from the preview's own directory reader): the
// entry is still listed, as U+FFFD.
TEST(PeekForeignNameTests, AnEntryWhoseNameLibarchiveCannotGiveIsStillListed) {
    if (!hasTool("python3"))
        GTEST_SKIP() << "python3 missing";
    TempDir dir;
    writeZip(dir / "flagged.zip", {latinName}, true);
    writeFile(dir / "sfx.zip", "MZ" + std::string(3000, '\0') + readFile(dir / "flagged.zip"));
    const PeekListing listing = PeekListing::read(fileUrl(dir / "sfx.zip"));
    EXPECT_FALSE(listing.error);
    EXPECT_EQ(listing.format, "ZIP");
    EXPECT_EQ(entryPaths(listing), QStringList({"ok.txt", QString(QChar::ReplacementCharacter)}));
    EXPECT_EQ(listing.fileCount(), 2);
}
