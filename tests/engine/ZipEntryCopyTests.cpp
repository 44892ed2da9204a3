#include "EngineSetup.h"
#include "EngineTestSupport.h"
#include "FormatProbe.h"
#include "Rewrite.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <tuple>

using namespace testsupport;
using ArchiveEngine::RewriteEdits;

namespace {

// For every central directory record of a ZIP (found the way Python's zipfile finds them, prefix and
// all), one line: the name in hex, then digests of the entry's bytes from its local header to the end
// of its data descriptor, of its record with the offset blanked, of its data and descriptor alone, of
// its local header without the name, and of its record without name and offset. A first line holds a
// digest of the bytes before the first entry and the archive comment in hex.
constexpr const char* entryBytesScript = R"(import sys, zipfile, struct, hashlib
def digest(b):
    return hashlib.sha256(b).hexdigest()[:16]
path = sys.argv[1]
data = open(path, 'rb').read()
z = zipfile.ZipFile(path)
infos = z.infolist()
first = min([i.header_offset for i in infos], default=z.start_dir)
lines = ['prefix %s %s' % (digest(data[:first]), z.comment.hex() or '-')]
pos = z.start_dir
for info in infos:
    n, e, c = struct.unpack('<HHH', data[pos + 28:pos + 34])
    record = bytearray(data[pos:pos + 46 + n + e + c])
    pos += len(record)
    name = bytes(record[46:46 + n])
    record[42:46] = bytes(4)
    h = info.header_offset
    assert data[h:h + 4] == b'PK\x03\x04', name
    ln, le = struct.unpack('<HH', data[h + 26:h + 30])
    start = h + 30 + ln + le
    end = start + info.compress_size
    if info.flag_bits & 8:
        extra = data[h + 30 + ln:start]
        wide, at = False, 0
        while at + 4 <= len(extra):
            tag, size = struct.unpack('<HH', extra[at:at + 4])
            wide = wide or tag == 1
            at += 4 + size
        end += (4 if data[end:end + 4] == b'PK\x07\x08' else 0) + (20 if wide else 12)
    local = data[h:start]
    lines.append(' '.join([name.hex(), digest(data[h:end]), digest(bytes(record)), digest(data[start:end]),
                           digest(local[:26] + local[28:30] + local[30 + ln:]),
                           digest(bytes(record[:28]) + bytes(record[30:46]) + bytes(record[46 + n:]))]))
sys.stdout.write('\n'.join(lines) + '\n')
)";

struct StoredEntry {
    std::string nameHex;
    std::string whole;        // local header to end of data descriptor
    std::string record;       // central record but the offset
    std::string data;         // data and descriptor
    std::string headerButName;
    std::string recordButName;
    auto operator<=>(const StoredEntry&) const = default;
};

struct StoredZip {
    std::string prefix; // digest of the bytes before the first entry, and the comment
    std::vector<StoredEntry> entries;
};

std::string hexOf(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : text) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

StoredZip storedZip(const fs::path& zip, const fs::path& script) {
    const CommandResult listed = run("python3 " + shellQuoted(script) + " " + shellQuoted(zip) + " 2>&1");
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    StoredZip stored;
    std::istringstream lines(listed.output);
    std::string word;
    std::string digest;
    std::string comment;
    lines >> word >> digest >> comment;
    stored.prefix = digest + " " + comment;
    for (StoredEntry entry; lines >> entry.nameHex >> entry.whole >> entry.record >> entry.data >>
                            entry.headerButName >> entry.recordButName;)
        stored.entries.push_back(entry);
    return stored;
}

const StoredEntry* named(const StoredZip& zip, std::string_view name) {
    const auto found = std::find_if(zip.entries.begin(), zip.entries.end(),
                                    [&](const StoredEntry& entry) { return entry.nameHex == hexOf(name); });
    return found == zip.entries.end() ? nullptr : &*found;
}

// A source ZIP made by a peer tool in the folder "src" (keep.txt, other.txt, dir/inner.txt, data.bin)
// as "../a.zip".
struct Source {
    std::string name;
    std::string command;
    std::string password;
};

void PrintTo(const Source& source, std::ostream* out) {
    *out << source.name;
}

const std::string files = "keep.txt other.txt dir dir/inner.txt data.bin";
const std::string pythonZip = "python3 -c \"import sys, zipfile\n"
                              "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n";

const std::vector<Source> sources = {
    {"zipR", "zip -qr ../a.zip " + files, ""},
    {"bzip2", "zip -qr -Z bzip2 ../a.zip " + files, ""},
    {"aes128", "7zz a -bd -tzip -mem=AES128 -ppw ../a.zip " + files + " >/dev/null", "pw"},
    {"aes256", "7zz a -bd -tzip -mem=AES256 -ppw ../a.zip " + files + " >/dev/null", "pw"},
    {"zipCrypto", "zip -qr -P pw ../a.zip " + files, "pw"},
    {"pipedDescriptors",
     "python3 -c \"import sys, zipfile\n"
     "z = zipfile.ZipFile(sys.stdout.buffer, 'w', zipfile.ZIP_DEFLATED)\n"
     "for n in sys.argv[1:]: z.write(n)\n"
     "z.close()\" " +
         files + " | cat > ../a.zip",
     ""},
    {"forcedDescriptors", "zip -qr -fd ../a.zip " + files, ""},
    {"comments",
     pythonZip + "for n in sys.argv[2:]: z.write(n)\n"
                 "for i in z.infolist(): i.comment = ('note on ' + i.filename).encode()\n"
                 "z.comment = b'the archive comment'\n"
                 "z.close()\" ../a.zip " +
         files,
     ""},
    {"zip64ManyEntries",
     pythonZip + "for n in sys.argv[2:]: z.write(n)\n"
                 "for i in range(66000): z.writestr('many/%d' % i, b'')\n"
                 "z.close()\" ../a.zip " +
         files,
     ""},
    {"selfExtractor",
     "zip -qr ../plain.zip " + files +
         " && head -c 3000 /dev/urandom > ../stub.bin && cat ../stub.bin ../plain.zip > ../a.zip && zip -qA ../a.zip",
     ""},
    {"namesEqualWhenNormalised",
     pythonZip + "import warnings; warnings.simplefilter('ignore')\n"
                 "for n in sys.argv[2:]: z.write(n)\n"
                 "for n, t, c in [('a.txt', b'one', b'first'), ('a.txt', b'two', b'second'),\n"
                 "                ('./x.txt', b'dot', b'dotted'), ('x.txt', b'plain', b'bare')]:\n"
                 "    z.writestr(n, t); z.infolist()[-1].comment = c\n"
                 "z.close()\" ../a.zip " +
         files,
     ""},
};

enum class Edit { deleteEntry, rename, newFolder, add };

std::string editName(Edit edit) {
    switch (edit) {
    case Edit::deleteEntry:
        return "Delete";
    case Edit::rename:
        return "Rename";
    case Edit::newFolder:
        return "NewFolder";
    case Edit::add:
        return "Add";
    }
    return "?";
}

// A source made once, for all the edits of the table, with its stored entries.
struct MadeSource {
    TempDir dir;
    StoredZip stored;
};

class ZipEntryCopyTest : public ::testing::TestWithParam<std::tuple<Source, Edit>> {
protected:
    ZipEntryCopyTest() {
        ArchiveEngine::localeOnce();
        writeFile(script, entryBytesScript);
    }

    // Makes the source at `archive`, copied from the one made for an earlier edit where there is one.
    const StoredZip& makeSource(const Source& source) {
        static std::map<std::string, std::unique_ptr<MadeSource>> made;
        std::unique_ptr<MadeSource>& once = made[source.name];
        if (!once) {
            auto fresh = std::make_unique<MadeSource>();
            const TempDir& at = fresh->dir;
            writeFile(at / "src" / "keep.txt", "kept text, line after line\n");
            writeFile(at / "src" / "other.txt", "the entry the edit touches\n");
            writeFile(at / "src" / "dir" / "inner.txt", "inside a folder\n");
            writeFile(at / "src" / "data.bin", randomBytes(200000, 7));
            const CommandResult result = run("cd " + shellQuoted(at / "src") + " && " + source.command + " 2>&1");
            EXPECT_EQ(result.exitCode, 0) << result.output;
            fresh->stored = storedZip(at / "a.zip", script);
            once = std::move(fresh);
        }
        fs::copy_file(once->dir / "a.zip", archive);
        return once->stored;
    }

    RewriteEdits editsFor(Edit edit) {
        RewriteEdits edits{.keepCompression = true};
        switch (edit) {
        case Edit::deleteEntry:
            edits.deletes = {"other.txt"};
            break;
        case Edit::rename:
            edits.renames = {{"other.txt", "renamed.txt"}};
            break;
        case Edit::newFolder:
            edits.newFolders = {"made"};
            break;
        case Edit::add:
            writeFile(dir / "added.txt", "added text\n");
            edits.adds = {dir / "added.txt"};
            break;
        }
        return edits;
    }

    TempDir dir;
    TempDir temp;
    fs::path archive = dir / "a.zip";
    fs::path script = dir / "entries.py";
};

// Every entry the edit does not touch keeps its stored bytes, from its local header to the end of its
// data descriptor, and its central record but for the offset; so do the bytes before the first entry
// and the archive comment. A renamed entry differs in its name only, and 7-Zip finds the result sound.
TEST_P(ZipEntryCopyTest, UntouchedEntriesKeepTheirStoredBytes) {
    for (const char* tool : {"zip", "7zz", "python3"})
        ASSERT_TRUE(hasTool(tool)) << tool << " is needed to make the sources";
    const auto& [source, edit] = GetParam();
    const StoredZip& before = makeSource(source);
    ASSERT_NE(named(before, "other.txt"), nullptr);

    const std::optional<std::string> password =
        source.password.empty() ? std::nullopt : std::optional(source.password);
    const std::optional<WriterSpec> spec = ArchiveEngine::rewriteSpec(archive, password);
    ASSERT_TRUE(spec);
    ArchiveEngine::rewrite(archive, archive, *spec, password, editsFor(edit), {}, {}, temp.path());

    const StoredZip after = storedZip(archive, script);
    EXPECT_EQ(after.prefix, before.prefix);
    std::multiset<StoredEntry> left(after.entries.begin(), after.entries.end());
    for (const StoredEntry& entry : before.entries) {
        if (entry.nameHex == hexOf("other.txt") && edit != Edit::newFolder && edit != Edit::add)
            continue;
        const auto found = left.find(entry);
        ASSERT_NE(found, left.end()) << "changed or lost: " << entry.nameHex;
        left.erase(found);
    }
    const std::vector<StoredEntry> unmatched(left.begin(), left.end());
    const StoredEntry& touched = *named(before, "other.txt");
    switch (edit) {
    case Edit::deleteEntry:
        EXPECT_TRUE(unmatched.empty());
        break;
    case Edit::rename: {
        ASSERT_EQ(unmatched.size(), 1u);
        const StoredEntry& renamed = unmatched.front();
        EXPECT_EQ(renamed.nameHex, hexOf("renamed.txt"));
        EXPECT_EQ(renamed.data, touched.data);
        EXPECT_EQ(renamed.headerButName, touched.headerButName);
        EXPECT_EQ(renamed.recordButName, touched.recordButName);
        break;
    }
    case Edit::newFolder:
        ASSERT_EQ(unmatched.size(), 1u);
        EXPECT_EQ(unmatched.front().nameHex, hexOf("made/"));
        break;
    case Edit::add:
        ASSERT_EQ(unmatched.size(), 1u);
        EXPECT_EQ(unmatched.front().nameHex, hexOf("added.txt"));
        break;
    }
    const std::string passwordOption = source.password.empty() ? "" : " -p" + source.password;
    const CommandResult tested = run("7zz t" + passwordOption + " " + shellQuoted(archive) + " 2>&1");
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
}

INSTANTIATE_TEST_SUITE_P(
    SourcesAndEdits, ZipEntryCopyTest,
    ::testing::Combine(::testing::ValuesIn(sources),
                       ::testing::Values(Edit::deleteEntry, Edit::rename, Edit::newFolder, Edit::add)),
    [](const ::testing::TestParamInfo<ZipEntryCopyTest::ParamType>& info) {
        return std::get<0>(info.param).name + "_" + editName(std::get<1>(info.param));
    });

// A ZIP of a plain entry, a ZipCrypto one and another plain one whose end records lead the engine's own
// reading of the central directory astray while libarchive, unzip and 7-Zip read all of it: bytes put
// before it that its offsets do not count, or an entry count below the number of records. With a
// `differingRecord`, the first record's flags also differ from its local header's (in a bit of no
// consequence to readers), so that the edit cannot copy what it keeps.
struct MisleadingZip {
    std::string name;
    std::string damage; // Python statements turning the bytes `d` of m.zip into those of the source
    bool differingRecord;
};

const std::vector<MisleadingZip> misleadingZips = {
    {"unaccountedPrefix", "d = bytes(range(131)) + d", false},
    {"unaccountedPrefixDifferingRecord", "d = bytes(range(131)) + d", true},
    {"lowEntryCount", "d[-22 + 8:-22 + 12] = b'\\x01\\x00\\x01\\x00'", false},
    {"lowEntryCountDifferingRecord", "d[-22 + 8:-22 + 12] = b'\\x01\\x00\\x01\\x00'", true},
};

void PrintTo(const MisleadingZip& zip, std::ostream* out) {
    *out << zip.name;
}

class EncryptedEntryAfterEditTest : public ::testing::TestWithParam<MisleadingZip> {
protected:
    EncryptedEntryAfterEditTest() { ArchiveEngine::localeOnce(); }

    // Makes the source `archive` of the test's kind.
    void makeSource() {
        for (const char* tool : {"zip", "python3"})
            ASSERT_TRUE(hasTool(tool)) << tool << " is needed to make the source";
        const MisleadingZip& source = GetParam();
        writeFile(dir / "src" / "a_plain.txt", "plain\n");
        writeFile(dir / "src" / "secret.txt", "the secret\n");
        writeFile(dir / "src" / "other.txt", "other\n");
        const std::string in = "cd " + shellQuoted(dir / "src") + " && ";
        const CommandResult made = run(in + "zip -q ../m.zip a_plain.txt && zip -q -P pw ../m.zip secret.txt && "
                                            "zip -q ../m.zip other.txt && python3 -c \"import sys, zipfile\n"
                                            "d = bytearray(open('../m.zip', 'rb').read())\n"
                                            "first = zipfile.ZipFile('../m.zip').start_dir\n"
                                            "if " + std::string(source.differingRecord ? "True" : "False") +
                                            ": d[first + 8] |= 2\n" + source.damage +
                                            "\nopen('../a.zip', 'wb').write(d)\" 2>&1");
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }

    TempDir dir;
    TempDir temp;
    fs::path archive = dir / "a.zip";
};

// Deleting another entry with the password leaves the encrypted entry encrypted, whether the edit copies
// the entries or refuses to write.
TEST_P(EncryptedEntryAfterEditTest, StillNeedsItsPassword) {
    ASSERT_NO_FATAL_FAILURE(makeSource());
    const MisleadingZip& source = GetParam();
    const std::string before = readFile(archive);

    bool refused = false;
    try {
        const std::optional<WriterSpec> spec = ArchiveEngine::rewriteSpec(archive, "pw");
        ASSERT_TRUE(spec);
        ArchiveEngine::rewrite(archive, archive, *spec, "pw", RewriteEdits{.deletes = {"other.txt"}, .keepCompression = true},
                               {}, {}, temp.path());
    } catch (const ArchiveError& error) {
        refused = true;
        EXPECT_TRUE(source.differingRecord) << error.what();
        EXPECT_EQ(readFile(archive), before);
    }
    const CommandResult read = run("python3 -c \"import sys, zipfile\n"
                                   "z = zipfile.ZipFile(sys.argv[1])\n"
                                   "print(sorted(z.namelist()), z.getinfo('secret.txt').flag_bits & 1)\n"
                                   "print(z.read('secret.txt', pwd=b'pw').decode().strip())\n"
                                   "try:\n"
                                   "    z.read('secret.txt'); print('read without a password')\n"
                                   "except RuntimeError:\n"
                                   "    print('password needed')\" " +
                                   shellQuoted(archive) + " 2>&1");
    const std::string names =
        refused ? "['a_plain.txt', 'other.txt', 'secret.txt']" : "['a_plain.txt', 'secret.txt']";
    EXPECT_EQ(read.output, names + " 1\nthe secret\npassword needed\n");
}

// A file added to such an archive is encrypted as its encrypted entry is, although the engine's own
// walk of the directory finds no encrypted entry there.
TEST_P(EncryptedEntryAfterEditTest, AnAddedFileIsEncryptedToo) {
    ASSERT_NO_FATAL_FAILURE(makeSource());
    if (GetParam().differingRecord)
        GTEST_SKIP() << "a directory that disagrees with its entries tells nothing of its encryption";
    writeFile(dir / "new.txt", "added\n");

    const std::optional<WriterSpec> spec = ArchiveEngine::rewriteSpec(archive, "pw");
    ASSERT_TRUE(spec);
    ASSERT_EQ(spec->password, std::optional<std::string>("pw"));
    ArchiveEngine::rewrite(archive, archive, *spec, "pw",
                           RewriteEdits{.adds = {dir / "new.txt"}, .keepCompression = true}, {}, {}, temp.path());

    const CommandResult read = run("python3 -c \"import sys, zipfile\n"
                                   "z = zipfile.ZipFile(sys.argv[1])\n"
                                   "print(z.getinfo('new.txt').flag_bits & 1, z.read('new.txt', pwd=b'pw').decode().strip())\" " +
                                   shellQuoted(archive) + " 2>&1");
    EXPECT_EQ(read.output, "1 added\n");
}

INSTANTIATE_TEST_SUITE_P(Sources, EncryptedEntryAfterEditTest, ::testing::ValuesIn(misleadingZips),
                         [](const ::testing::TestParamInfo<MisleadingZip>& info) { return info.param.name; });

} // namespace
