/*
 * Checks that zip archives mixing plain, ZipCrypto and AES entries keep each entry's encryption
 * through an edit. One group builds such an archive with outside tools, applies a single edit
 * through rewriteSpec and rewrite, and compares the codings before and after. The other writes 300
 * entries with Writer, changing cipher each time, then deletes one. Results are read back with
 * Python, 7zz and other tools besides the engine's own reader, so a mistake shared by writer and
 * reader would still show.
 */
#include "EngineSetup.h"
#include "EngineTestSupport.h"
#include "FormatProbe.h"
#include "Rewrite.h"
#include "TestSupport.h"
#include "Writer.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace testsupport;
using ArchiveEngine::RewriteEdits;
using ArchiveEngine::Writer;

namespace {

// How Python's zipfile sees an entry: encrypted (flag bit 0) and AES (method 99), by name.
struct Coding {
    bool encrypted;
    bool aes;
    bool operator==(const Coding&) const = default;
};

// Lets a failed comparison print a word for the coding. AES is tested first because an AES entry
// has the encrypted flag set too.
std::ostream& operator<<(std::ostream& out, const Coding& coding) {
    return out << (coding.aes ? "aes" : coding.encrypted ? "zipcrypto" : "plain");
}

// Every entry's coding, after checking that each central directory record's offset leads to a local
// header of the same name.
std::map<std::string, Coding> codingsOf(const fs::path& zip) {
    // A local header has 30 fixed bytes, with the name's length at offset 26 and the name right
    // after them. A failed assert makes Python exit with an error, and 2>&1 brings its message
    // into the output shown on failure.
    const CommandResult listed = run("python3 -c \"import sys, zipfile, struct\n"
                                     "z = zipfile.ZipFile(sys.argv[1])\n"
                                     "f = open(sys.argv[1], 'rb')\n"
                                     "for i in z.infolist():\n"
                                     "    f.seek(i.header_offset)\n"
                                     "    h = f.read(30)\n"
                                     "    assert h[:4] == b'PK\\x03\\x04', i.filename\n"
                                     "    n = struct.unpack('<H', h[26:28])[0]\n"
                                     "    assert f.read(n).decode() == i.filename, i.filename\n"
                                     "    print(i.filename, i.flag_bits & 1, int(i.compress_type == 99))\" " +
                                     shellQuoted(zip) + " 2>&1");
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    std::map<std::string, Coding> codings;
    std::istringstream lines(listed.output);
    // Each line holds a name and two numbers, so "dir/nums.txt 1 0" becomes encrypted without AES.
    // Names are split at white space, so the entries tested here must have none.
    for (std::string name; lines >> name;) {
        int encrypted = 0;
        int aes = 0;
        lines >> encrypted >> aes;
        codings[name] = {encrypted != 0, aes != 0};
    }
    return codings;
}

std::string contentsOf(const fs::path& zip, const std::string& path, const std::string& password) {
    for (const Entry& e : readArchive(zip, password))
        if (e.path == path)
            return e.contents;
    // A text no entry holds makes a missing path fail the caller's comparison with a readable
    // reason.
    return "(missing)";
}

// ASSERT_EQ needs a function returning void and leaves only that one, so the caller goes on after
// a failed command.
void runOrFail(const std::string& command) {
    const CommandResult result = run(command + " 2>&1");
    ASSERT_EQ(result.exitCode, 0) << command << "\n" << result.output;
}

// Both the source files and the expected contents come from this map; its keys are the names the
// entries get in the archive.
const std::map<std::string, std::string> sourceContents = {
    {"run.sh", "#!/bin/sh\necho plain\n"},
    {"gone.txt", "to be deleted\n"},
    {"dir/nums.txt", "1 2 3 4 5 6 7 8 9\n"},
    {"sec/aes.txt", "secret with aes\n"},
};

enum class Edit { newFolder, deleteEntry, addFile };

class MixedEncryptionEditTest : public ::testing::TestWithParam<Edit> {
protected:
    MixedEncryptionEditTest() { ArchiveEngine::localeOnce(); }

    // run.sh and gone.txt plain, dir/nums.txt ZipCrypto, sec/aes.txt AES-256, written by peers.
    void makeMixedZip() {
        for (const auto& [name, text] : sourceContents)
            writeFile(dir / "src" / name, text);
        // The tools run inside src so that they store the relative names used as keys above.
        const std::string in = "cd " + shellQuoted(dir / "src") + " && ";
        // The first command creates the archive and the next two add to it. A password covers just
        // the entries added by its own command, which is how the mixture comes about.
        runOrFail(in + "zip -q " + shellQuoted(archive) + " run.sh gone.txt");
        runOrFail(in + "zip -q -P pw " + shellQuoted(archive) + " dir/nums.txt");
        runOrFail(in + "7zz a -bd -tzip -mem=AES256 -ppw " + shellQuoted(archive) + " sec/aes.txt");
        runOrFail("printf 'mixed comment' | zip -qz " + shellQuoted(archive));
    }

    TempDir dir;
    TempDir temp;
    // The initialiser uses dir, so dir must stay declared before this member.
    fs::path archive = dir / "m.zip";
};

// An edit keeps every kept entry's encryption as it was (plain stays readable without a password);
// what it adds is encrypted as the archive's WriterSpec asks.
TEST_P(MixedEncryptionEditTest, KeptEntriesKeepTheirEncryption) {
    if (!hasTool("zip") || !hasTool("unzip") || !hasTool("7zz") || !hasTool("bsdtar"))
        GTEST_SKIP() << "needs zip, unzip, 7zz and bsdtar";
    makeMixedZip();
    const std::map<std::string, Coding> before = codingsOf(archive);
    // Makes sure that the tools really produced the mixture; without it, the comparison after the
    // edit could pass on an archive of a single kind.
    ASSERT_EQ(before.at("run.sh"), (Coding{false, false}));
    ASSERT_EQ(before.at("dir/nums.txt"), (Coding{true, false}));
    ASSERT_EQ(before.at("sec/aes.txt"), (Coding{true, true}));

    RewriteEdits edits{.keepCompression = true};
    switch (GetParam()) {
    case Edit::newFolder:
        edits.newFolders = {"made"};
        break;
    case Edit::deleteEntry:
        edits.deletes = {"gone.txt"};
        break;
    case Edit::addFile:
        writeFile(dir / "added.txt", "added text\n");
        edits.adds = {dir / "added.txt"};
        break;
    }
    const std::optional<WriterSpec> spec = ArchiveEngine::rewriteSpec(archive, "pw");
    ASSERT_TRUE(spec);
    // Source and target are the same path, so the archive is edited in place and the state before
    // the edit survives only in the map read earlier.
    ArchiveEngine::rewrite(archive, archive, *spec, "pw", edits, {}, {}, temp.path());

    const std::map<std::string, Coding> after = codingsOf(archive);
    for (const auto& [name, coding] : before) {
        if (!(GetParam() == Edit::deleteEntry && name == "gone.txt")) {
            // at throws when an entry is gone, so a kept entry that got lost fails the test just
            // as a changed coding does.
            EXPECT_EQ(after.at(name), coding) << name;
        }
    }
    EXPECT_EQ(after.contains("gone.txt"), GetParam() != Edit::deleteEntry);
    if (GetParam() == Edit::addFile) {
        // The archive holds all three codings, and the spec read from it asks for AES, so that is
        // what the added file gets.
        EXPECT_EQ(after.at("added.txt"), (Coding{true, true}));
    }

    // No password is given and the input is empty, so the text can come out only if the entry is
    // still plain.
    const CommandResult plain = run("unzip -p " + shellQuoted(archive) + " run.sh </dev/null");
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.output, sourceContents.at("run.sh"));
    for (const std::string name : {"dir/nums.txt", "sec/aes.txt"}) {
        const CommandResult read = run("bsdtar --passphrase pw -xOf " + shellQuoted(archive) + " " + name);
        EXPECT_EQ(read.exitCode, 0) << name;
        EXPECT_EQ(read.output, sourceContents.at(name));
        // A wrong password has to fail, which shows that the data is really encrypted and not
        // merely flagged so.
        EXPECT_NE(run("bsdtar --passphrase not -xOf " + shellQuoted(archive) + " " + name + " 2>&1").exitCode,
                  0)
            << name;
    }
    const CommandResult tested = run("7zz t -ppw " + shellQuoted(archive) + " 2>&1");
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    const CommandResult comment =
        run("python3 -c \"import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).comment.decode())\" " +
            shellQuoted(archive));
    // The newline comes from Python's print; the stored comment has none.
    EXPECT_EQ(comment.output, "mixed comment\n");
}

INSTANTIATE_TEST_SUITE_P(Edits, MixedEncryptionEditTest,
                         ::testing::Values(Edit::newFolder, Edit::deleteEntry, Edit::addFile));

// Entries that switch between the writer's handles at every step land where the merged central
// directory says, and an edit of such an archive keeps them so.
TEST(MixedEncryptionWriterTest, ManyAlternatingEntriesStayReadable) {
    if (!hasTool("7zz"))
        GTEST_SKIP() << "needs 7zz";
    ArchiveEngine::localeOnce();
    TempDir dir;
    TempDir temp;
    const fs::path zip = dir / "many.zip";
    constexpr Writer::ZipCipher ciphers[] = {Writer::ZipCipher::none, Writer::ZipCipher::zipCrypto,
                                             Writer::ZipCipher::aes256};
    std::map<std::string, Coding> written;
    {
        // The spec names AES for the whole archive, and setZipCipher overrides it entry by entry.
        // The block ends the writer's life before the file is read back.
        Writer writer(zip, {OutFormat::zip, 5, "pw", ZipEncryption::aes256}, true);
        for (int i = 0; i < 300; ++i) {
            const std::string name = "f" + std::to_string(i) + ".txt";
            const std::string text = "entry " + std::to_string(i) + "\n";
            // f0 is plain, f1 ZipCrypto, f2 AES and f3 plain again, so no two files in a row share
            // a cipher.
            const Writer::ZipCipher cipher = ciphers[i % 3];
            writer.setZipCipher(cipher);
            // The size is announced before the data, so it has to match the bytes that writeData
            // passes on.
            writer.writeFileHeader(name, 0644, static_cast<int64_t>(text.size()), std::nullopt);
            writer.writeData(text.data(), text.size());
            writer.finishEntry();
            written[name] = {cipher != Writer::ZipCipher::none, cipher == Writer::ZipCipher::aes256};
            if (i % 50 == 0)
                writer.addDirectory("d" + std::to_string(i), 0755, std::nullopt);
        }
        writer.finish();
    }
    const auto checked = [&](const std::map<std::string, Coding>& expected) {
        std::map<std::string, Coding> files;
        // Folders are left out because written records files only; the loop above adds six, d0 to
        // d250.
        for (const auto& [name, coding] : codingsOf(zip))
            if (!name.ends_with('/'))
                files[name] = coding;
        EXPECT_EQ(files, expected);
        const CommandResult tested = run("7zz t -ppw " + shellQuoted(zip) + " 2>&1");
        EXPECT_EQ(tested.exitCode, 0) << tested.output;
        // f299.txt is the last file and, as 299 % 3 is 2, an AES one, so reading it tests both the
        // password and an offset near the end.
        EXPECT_EQ(contentsOf(zip, "f299.txt", "pw"), "entry 299\n");
    };
    checked(written);

    // f0.txt stands in front of all other entries, so its removal puts the offsets of the rest to
    // the test when codingsOf follows them again.
    ArchiveEngine::rewrite(zip, zip, {OutFormat::zip, 5, "pw", ZipEncryption::aes256}, "pw",
                           {.deletes = {"f0.txt"}, .keepCompression = true}, {}, {}, temp.path());
    written.erase("f0.txt");
    checked(written);
}

} // namespace
