#include "ArchiveError.h"
#include "ArchiveNaming.h"
#include "EngineSetup.h"
#include "EngineTestSupport.h"
#include "Extract.h"
#include "FileHandle.h"
#include "Listing.h"
#include "Reader.h"
#include "TestSupport.h"
#include "UnwrittenPipe.h"

#include <archive_entry.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <linux/capability.h>
#include <future>
#include <memory>
#include <sys/syscall.h>
#include <unistd.h>

using namespace testsupport;
using ArchiveEngine::Reader;

namespace {

// Reads every entry's data to the end; returns the concatenated contents.
std::string readAll(const fs::path& url, const std::optional<std::string>& password = std::nullopt) {
    Reader reader(url, password);
    const auto buffer = std::make_unique<char[]>(ArchiveEngine::dataBufferSize);
    std::string contents;
    while (reader.next())
        reader.readData({buffer.get(), ArchiveEngine::dataBufferSize},
                        [&](const char* data, size_t size) { contents.append(data, size); });
    return contents;
}

void truncateTo(const fs::path& from, const fs::path& to, size_t size) {
    writeFile(to, readFile(from).substr(0, size));
}

// Takes from this thread, for its lifetime, the capabilities with which root reads any file whatever
// its permissions, so that a file's permissions count for a test that runs as root too.
class FilePermissionsCount {
public:
    FilePermissionsCount() {
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            lowered[capability / 32].effective &= ~(1u << (capability % 32));
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~FilePermissionsCount() {
        if (lowered_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    FilePermissionsCount(const FilePermissionsCount&) = delete;
    FilePermissionsCount& operator=(const FilePermissionsCount&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};

// Splits a file by hand into url.001, url.002, … of `partSize` bytes each.
} // namespace

TEST(ReaderTest, OpenFailureCarriesLibarchiveText) {
    TempDir dir;
    const ArchiveError error = errorOf([&] { Reader reader(dir / "missing.zip"); });
    EXPECT_EQ(error.kind(), ArchiveError::Case::failed);
    EXPECT_EQ(error.message().rfind("Cannot open archive: ", 0), 0u) << error.message();
    EXPECT_GT(error.message().size(), std::string("Cannot open archive: ").size());
}

// A file that cannot be opened or read says why, in the system's words, whichever operation opens it.
TEST(ReaderTest, OpenFailureSaysTheSystemReason) {
    TempDir dir;
    fs::create_directories(dir / "folder.zip");
    writeArchive(dir / "locked.zip", {Entry::file("x", "y")});
    fs::permissions(dir / "locked.zip", fs::perms::none);
    const FilePermissionsCount permissionsCount;
    ASSERT_THROW(ArchiveEngine::openForReading(dir / "locked.zip"), fs::filesystem_error)
        << "the file can still be read";
    struct Case {
        const char* name;
        const char* reason;
        bool listed; // listing reads a missing file's date first, which fails with the file error
    };
    for (const Case& c :
         {Case{"folder.zip", "Is a directory", true}, Case{"locked.zip", "Permission denied", true},
          Case{"missing.zip", "No such file or directory", false}}) {
        SCOPED_TRACE(c.name);
        const fs::path url = dir / c.name;
        const ArchiveError expected = ArchiveError::failed(std::string("Cannot open archive: ") + c.reason);
        EXPECT_EQ(errorOf([&] { Reader reader(url); }), expected);
        EXPECT_EQ(errorOf([&] { ArchiveEngine::extract(url, dir / "out"); }), expected);
        if (c.listed) {
            EXPECT_EQ(errorOf([&] { ArchiveEngine::list(url); }), expected);
        }
    }
}

// Opening a pipe that nobody writes to would block for good: it is refused by its kind, at once.
TEST(ReaderTest, RefusesAPipeAtOnceWithoutOpeningIt) {
    TempDir dir;
    const UnwrittenPipe pipe(dir / "fifo.zip");
    auto opening =
        std::async(std::launch::async, [&] { return errorOf([&] { Reader reader(pipe.path()); }); });
    EXPECT_EQ(opening.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    const ArchiveError error = opening.get();
    EXPECT_FALSE(pipe.readerWasBlocked());
    EXPECT_EQ(error.kind(), ArchiveError::Case::failed);
    EXPECT_EQ(error.message(), "“fifo.zip” is not a regular file.");
}

TEST(ReaderTest, ReadsFilterNamesWithoutNone) {
    TempDir dir;
    writeArchive(dir / "a.tar.xz", {Entry::file("x", "y")}, spec("pax", "xz"));
    writeArchive(dir / "a.tar", {Entry::file("x", "y")}, spec("pax"));
    Reader compressed(dir / "a.tar.xz");
    ASSERT_NE(compressed.next(), nullptr);
    EXPECT_EQ(compressed.filterNames(), std::vector<std::string>{"xz"});
    Reader plain(dir / "a.tar");
    ASSERT_NE(plain.next(), nullptr);
    EXPECT_TRUE(plain.filterNames().empty());
    EXPECT_EQ(plain.filterCodes(), std::vector<int>{0});
}

TEST(ReaderTest, CloseIsIdempotentAndRefusesLaterUse) {
    TempDir dir;
    writeArchive(dir / "a.zip", {Entry::file("x", "y")});
    Reader reader(dir / "a.zip");
    reader.close();
    reader.close();
    EXPECT_THROW(reader.next(), std::logic_error);
}

// Encrypted ZIP entries: every password outcome, for both encryption methods.
TEST(ReaderTest, EncryptedZipPasswordOutcomes) {
    TempDir dir;
    for (const char* method : {"aes256", "zipcrypt"}) {
        SCOPED_TRACE(method);
        const fs::path url = dir / (std::string(method) + ".zip");
        const auto write = [&] {
            writeArchive(url, {Entry::file("secret.txt", "the secret contents")},
                         spec("zip", "", std::string("zip:encryption=") + method, "SECRET"));
        };
        // Python reads no AES, so only the ZipCrypto archive is made again until "not it" is refused.
        if (method == std::string("zipcrypt"))
            makeUntilZipCryptoRefuses(write, url, "secret.txt", "not it");
        else
            write();
        EXPECT_EQ(errorOf([&] { readAll(url); }), ArchiveError::passwordRequired(false));
        // An empty password is no password: not "wrong".
        EXPECT_EQ(errorOf([&] { readAll(url, ""); }), ArchiveError::passwordRequired(false));
        EXPECT_EQ(errorOf([&] { readAll(url, "not it"); }), ArchiveError::passwordRequired(true));
        EXPECT_EQ(readAll(url, "SECRET"), "the secret contents");
    }
}

// libarchive cannot decrypt 7Z: that must be an ordinary failure, or the user would be asked for a
// password again and again.
TEST(ReaderTest, Encrypted7zIsFailureNotPasswordPrompt) {
    if (!hasTool("7zz"))
        GTEST_SKIP() << "7zz not installed";
    TempDir dir;
    writeFile(dir / "in" / "a.txt", "hello");
    const auto make = [&](const char* name, const char* extra) {
        const auto result = run("cd " + shellQuoted(dir / "in") + " && 7zz a -pSECRET " + extra + " " +
                                shellQuoted(dir / name) + " a.txt");
        ASSERT_EQ(result.exitCode, 0) << result.output;
    };
    make("content.7z", "");
    make("header.7z", "-mhe=on");
    for (const std::optional<std::string>& password :
         {std::optional<std::string>(), std::optional<std::string>("SECRET")}) {
        EXPECT_EQ(errorOf([&] { readAll(dir / "content.7z", password); }),
                  ArchiveError::failed("The file content is encrypted, but currently not supported"));
        EXPECT_EQ(errorOf([&] { readAll(dir / "header.7z", password); }),
                  ArchiveError::failed("The archive header is encrypted, but currently not supported"));
    }
}

// A damaged entry never reads as a success.
TEST(ReaderTest, CorruptStoredZipDataFailsWithCrcError) {
    TempDir dir;
    const std::string contents = randomBytes(5000, 7);
    writeArchive(dir / "a.zip", {Entry::file("data.bin", contents)},
                 spec("zip", "", "zip:compression=store"));
    std::string bytes = readFile(dir / "a.zip");
    const size_t at = bytes.find(contents.substr(0, 64));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 2500] ^= 0x01;
    writeFile(dir / "bad.zip", bytes);
    const ArchiveError error = errorOf([&] { readAll(dir / "bad.zip"); });
    EXPECT_EQ(error.kind(), ArchiveError::Case::failed);
    EXPECT_EQ(error.message().rfind("ZIP bad CRC", 0), 0u) << error.message();
}

TEST(ReaderTest, ArchivesCutShortFail) {
    TempDir dir;
    const std::vector<Entry> entries = {Entry::file("one.bin", randomBytes(150000, 1)),
                                        Entry::file("two.bin", randomBytes(150000, 2))};
    writeArchive(dir / "a.tar.gz", entries, spec("pax", "gzip"));
    writeArchive(dir / "a.zip", entries, spec("zip", "", "zip:compression=store"));
    writeArchive(dir / "a.zip.deflated", entries);
    // A ZIP cut inside its central directory still holds every entry whole (the streaming reader
    // reads them all), so ZIPs are cut inside entry data; a gzip stream also fails without its trailer.
    for (const char* name : {"a.tar.gz", "a.zip", "a.zip.deflated"}) {
        const size_t size = fs::file_size(dir / name);
        const size_t last = std::string_view(name) == "a.tar.gz" ? size - 8 : size * 3 / 4;
        for (size_t cut : {size / 4, size / 2, last}) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
            truncateTo(dir / name, dir / "cut", cut);
            EXPECT_EQ(errorOf([&] { readAll(dir / "cut"); }).kind(), ArchiveError::Case::failed);
        }
    }
}

// The parts of a set read as one stream, also where a part is shorter than libarchive's read block.
TEST(ReaderTest, MultiPartSetReadsAsOneStream) {
    TempDir dir;
    const std::vector<Entry> entries = {Entry::file("a.bin", randomBytes(50000, 1)),
                                        Entry::file("b.bin", randomBytes(50000, 2))};
    writeArchive(dir / "set.zip", entries, spec("zip"));
    writeArchive(dir / "set.tar.gz", entries, spec("pax", "gzip"));
    writeArchive(dir / "set.7z", entries, spec("7zip"));
    const std::string expected = entries[0].contents + entries[1].contents;
    for (const char* name : {"set.zip", "set.tar.gz", "set.7z"}) {
        SCOPED_TRACE(name);
        const auto parts = splitByHand(dir / name, 30000);
        EXPECT_EQ(readAll(parts[1]), expected);

        // A short middle part ends in an error, never in a short success.
        fs::resize_file(parts[1], 20000);
        EXPECT_EQ(errorOf([&] { readAll(parts[0]); }).kind(), ArchiveError::Case::failed);
    }
}

TEST(ReaderTest, ReadDataObservesCancellation) {
    TempDir dir;
    writeArchive(dir / "a.gz", {Entry::file("a", std::string(3 << 20, 'x'))}, spec("raw", "gzip"));
    const auto buffer = std::make_unique<char[]>(ArchiveEngine::dataBufferSize);
    const std::span<char> span(buffer.get(), ArchiveEngine::dataBufferSize);

    std::stop_source before;
    before.request_stop();
    Reader first(dir / "a.gz");
    ASSERT_NE(first.next(), nullptr);
    int chunks = 0;
    EXPECT_EQ(errorOf([&] {
                  first.readData(
                      span, [&](const char*, size_t) { ++chunks; }, before.get_token());
              }),
              ArchiveError::cancelled());
    EXPECT_EQ(chunks, 0);

    std::stop_source during;
    Reader second(dir / "a.gz");
    ASSERT_NE(second.next(), nullptr);
    const auto stopAfterFirstChunk = [&](const char*, size_t) {
        ++chunks;
        during.request_stop();
    };
    EXPECT_EQ(errorOf([&] { second.readData(span, stopAfterFirstChunk, during.get_token()); }),
              ArchiveError::cancelled());
    EXPECT_EQ(chunks, 1);
}

TEST(RawEntryNameTest, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"/x/notes.txt.gz", "notes.txt"},
        {"/x/backup.tgz", "backup.tar"},
        {"/x/backup.TBZ2", "backup.tar"},
        {"/x/b.tbz", "b.tar"},
        {"/x/c.txz", "c.tar"},
        {"/x/dump.sql.xz.001", "dump.sql"},
        {"/x/big.tar.gz.0002", "big.tar"},
        {"/x/name.part2.rar", "name"},
        {"/x/Name.PART10.RAR", "Name"},
        {"/x/file.gz.12", "file.gz"},
        {"/x/x.part.rar", "x.part"},
        {"/x/.001", "data"},
        {"/x/plain", "plain"},
        {"/x/a.part1.rar.001", "a.part1"},
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(ArchiveEngine::rawEntryName(url), expected) << url;
}
