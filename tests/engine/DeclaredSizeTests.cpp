// Entries whose size the archive declares but whose data does not back it: a conversion or an edit ends
// at once naming the entry, and writes nothing; a cancel inside a huge entry is prompt.

#include "ArchiveError.h"
#include "EngineSetup.h"
#include "EngineTestSupport.h"
#include "OutFormat.h"
#include "Rewrite.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <string>
#include <tuple>

using namespace testsupport;

namespace {

// Long enough for any of these operations on any machine; a write that pads a huge entry never ends.
constexpr auto deadline = std::chrono::seconds(30);

// The fixtures, each with one entry whose header declares more than its data holds:
//   huge.zip (161 bytes): a.txt stored, 5 bytes, ZIP64 sizes declaring 2^62 bytes;
//   short.zip (156 bytes, extra fields as Info-ZIP writes them): a.txt stored, compressed size 0,
//     declared size 2 GiB, CRC of nothing, so that peers read it as empty;
//   huge.tar (2 KB, GNU): first.txt, huge.bin declaring 2^62 bytes in base-256, then the file ends;
//     huge.tar.gz is the same, compressed;
//   sparse.tar (pax, GNU sparse 0.1): sparse.bin, 1 TiB, all of it a hole but its last byte: a sound
//     archive whose entry is huge.
constexpr const char* makeFixtures = R"(
import gzip, io, struct, tarfile, zlib

def zip_with(name, data, crc, method_version, local_sizes, local_extra, central_sizes, central_extra):
    local = struct.pack('<IHHHHHIIIHH', 0x04034b50, method_version, 0, 0, 0, 0x21, crc, *local_sizes,
                        len(name), len(local_extra)) + name + local_extra
    central = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 0x031e, method_version, 0, 0, 0, 0x21, crc,
                          *central_sizes, len(name), len(central_extra), 0, 0, 0, 0o100644 << 16,
                          0xFFFFFFFF if central_extra.startswith(b'\x01\x00') else 0) + name + central_extra
    end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 1, 1, len(central), len(local) + len(data), 0)
    return local + data + central + end

huge, data = 1 << 62, b'hello'
ones = (0xFFFFFFFF, 0xFFFFFFFF)
open('huge.zip', 'wb').write(zip_with(
    b'a.txt', data, zlib.crc32(data), 45, ones, struct.pack('<HHQQ', 1, 16, huge, len(data)),
    ones, struct.pack('<HHQQQ', 1, 24, huge, len(data), 0)))

declared = 1 << 31
times = struct.pack('<HHBII', 0x5455, 9, 3, 0, 0)
owners = struct.pack('<HHBBIBI', 0x7875, 11, 1, 4, 1000, 4, 1000)
open('short.zip', 'wb').write(zip_with(
    b'a.txt', b'', 0, 10, (0, declared), times + owners,
    (0, declared), struct.pack('<HHBI', 0x5455, 5, 3, 0) + owners))

tar = io.BytesIO()
with tarfile.open(fileobj=tar, mode='w', format=tarfile.GNU_FORMAT) as out:
    for name in ('first.txt', 'huge.bin', 'last.txt'):
        info = tarfile.TarInfo(name)
        info.size = 100
        out.addfile(info, io.BytesIO(b'x' * 100))
raw = bytearray(tar.getvalue()[:2048])
header = 1024
assert raw[header:header + 8] == b'huge.bin'
raw[header + 124:header + 136] = b'\x80' + huge.to_bytes(11, 'big')
raw[header + 148:header + 156] = b' ' * 8
raw[header + 148:header + 156] = b'%06o\0 ' % sum(raw[header:header + 512])
open('huge.tar', 'wb').write(raw)
open('huge.tar.gz', 'wb').write(gzip.compress(bytes(raw)))

with tarfile.open('sparse.tar', 'w', format=tarfile.PAX_FORMAT) as out:
    info = tarfile.TarInfo('sparse.bin')
    info.size = 1
    size = 1 << 40
    info.pax_headers = {'GNU.sparse.size': str(size), 'GNU.sparse.map': '%d,1' % (size - 1)}
    out.addfile(info, io.BytesIO(b'x'))
)";

class DeclaredSizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!hasTool("python3"))
            GTEST_SKIP() << "python3 missing";
        ArchiveEngine::localeOnce();
        writeFile(dir / "make.py", makeFixtures);
        const CommandResult made = run("cd " + shellQuoted(dir.path()) + " && python3 make.py");
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }

    // What the rewrite threw, once it ended within the deadline.
    ArchiveError rewriteError(const fs::path& source, const fs::path& destination, OutFormat format,
                              const ArchiveEngine::RewriteEdits& edits = {},
                              const ProgressHandler& progress = {}, std::stop_token stop = {}) {
        ArchiveError error = ArchiveError::failed("<none>");
        endsWithin(deadline, [&] {
            error = errorOf([&] {
                ArchiveEngine::rewrite(source, destination, {format, 5, std::nullopt, ZipEncryption::aes256},
                                       std::nullopt, edits, progress, stop, temp.path());
            });
        });
        return error;
    }

    TempDir dir;
    TempDir temp;
};

constexpr OutFormat everyFormat[] = {OutFormat::tar,    OutFormat::sevenZip, OutFormat::tarGz,
                                     OutFormat::tarBz2, OutFormat::tarXz,    OutFormat::zip,
                                     OutFormat::gz};

// A conversion stops at the entry whose data ends before its declared size, naming it, and leaves no
// output and no temporary file: it neither pads the entry with zeros the source never held nor hangs
// doing so. The reader finds the damage of two of them itself (its text follows the name).
TEST_F(DeclaredSizeTest, ConvertingAnEntryShorterThanDeclaredFailsAtOnceNamingIt) {
    const std::tuple<const char*, const char*, const char*> sources[] = {
        {"short.zip", "a.txt: ", "the data is damaged."},
        {"huge.zip", "a.txt: ", nullptr},
        {"huge.tar", "huge.bin: ", nullptr},
    };
    for (const auto& [source, named, damage] : sources) {
        for (const OutFormat format : everyFormat) {
            SCOPED_TRACE(std::string(source) + " to " + std::string(rawValue(format)));
            const fs::path out = dir / ("out." + std::string(fileExtension(format)));
            const ArchiveError error = rewriteError(dir / source, out, format);
            EXPECT_EQ(error.kind(), ArchiveError::Case::failed);
            EXPECT_TRUE(error.message().starts_with(named)) << error.message();
            if (damage) {
                EXPECT_EQ(error.message(), std::string(named) + damage);
            }
            EXPECT_FALSE(fs::exists(out));
            EXPECT_TRUE(fs::is_empty(temp.path()));
        }
    }
}

// An edit that copies such an entry (here: while another entry is deleted) ends the same way and leaves
// the archive as it was.
TEST_F(DeclaredSizeTest, EditingAnArchiveWithAnEntryShorterThanDeclaredFailsAtOnce) {
    for (const auto& [name, format] :
         {std::pair{"huge.tar", OutFormat::tar}, std::pair{"huge.tar.gz", OutFormat::tarGz}}) {
        SCOPED_TRACE(name);
        const fs::path archive = dir / name;
        const std::string before = readFile(archive);
        const ArchiveError error = rewriteError(archive, archive, format, {.deletes = {"first.txt"}});
        EXPECT_EQ(error.kind(), ArchiveError::Case::failed);
        EXPECT_TRUE(error.message().starts_with("huge.bin: ")) << error.message();
        EXPECT_TRUE(readFile(archive) == before);
        EXPECT_TRUE(fs::is_empty(temp.path()));
    }
}

// Cancelling while a sound but huge entry is written (at the second progress report, from inside its
// data) ends the conversion at once, however much of the entry is still to come. (A single-stream
// format spools the entry first, which reports no progress.)
TEST_F(DeclaredSizeTest, CancellingInsideAHugeEntryEndsAtOnce) {
    for (const OutFormat format : everyFormat) {
        if (holdsSingleFile(format))
            continue;
        SCOPED_TRACE(std::string(rawValue(format)));
        const fs::path out = dir / ("out." + std::string(fileExtension(format)));
        std::stop_source stop;
        int reports = 0;
        const auto cancelSoon = [&](const OpProgress&) {
            if (++reports == 2)
                stop.request_stop();
        };
        EXPECT_EQ(rewriteError(dir / "sparse.tar", out, format, {}, cancelSoon, stop.get_token()),
                  ArchiveError::cancelled());
        EXPECT_FALSE(fs::exists(out));
        EXPECT_TRUE(fs::is_empty(temp.path()));
    }
}

} // namespace
