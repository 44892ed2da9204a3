/*
 * Builds a mostly empty disk image, packs it with bsdtar, extracts it with ArchiveEngine, then
 * checks that the result has the same length and sampled bytes but takes little disk space.
 */
#include "Extract.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace testsupport;

namespace {

constexpr int64_t logicalSize = 256 * 1024 * 1024;
constexpr int64_t middle = 100'000'000;

// Disk space the file takes, in bytes.
int64_t allocated(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // st_blocks counts 512-byte units whatever the file system's block size; holes add nothing to
    // it.
    return static_cast<int64_t>(st.st_blocks) * 512;
}

std::string bytesAt(const fs::path& path, int64_t offset, size_t count) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(offset);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    return bytes;
}

} // namespace

// A sparse entry (256 MiB with a few bytes of data) is written with its holes kept as holes.
TEST(SparseExtractTest, HolesStayHoles) {
    if (!hasTool("bsdtar"))
        GTEST_SKIP() << "bsdtar missing";
    TempDir dir;
    const fs::path image = dir / "in" / "disk.img";
    writeFile(image, "head");
    fs::resize_file(image, logicalSize); // a trailing hole
    {
        // Opening with in as well as out keeps the existing contents; out alone would truncate the
        // file.
        std::fstream out(image, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(middle);
        out << "middle";
    }
    const auto made =
        run("cd " + shellQuoted(dir / "in") + " && bsdtar -cf ../sparse.tar --format pax disk.img");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // If the archive held the zeros as data, the extraction below would prove nothing about holes.
    ASSERT_LT(fs::file_size(dir / "sparse.tar"), 64u * 1024) << "bsdtar stored no sparse entry";

    const ExtractResult result = ArchiveEngine::extract(dir / "sparse.tar", dir / "out");
    const fs::path out = dir / "out" / "disk.img";
    EXPECT_EQ(result.files, 1);
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(out)), logicalSize);
    EXPECT_LT(allocated(out), 1024 * 1024);
    // The explicit length keeps the embedded zeros, where a plain literal would end at the first.
    EXPECT_EQ(bytesAt(out, 0, 6), std::string("head\0\0", 6));
    // Reads offsets 99,999,999 to 100,000,006: six letters with one hole byte on either side.
    EXPECT_EQ(bytesAt(out, middle - 1, 8), std::string("\0middle\0", 8));
    EXPECT_EQ(bytesAt(out, logicalSize - 2, 2), std::string(2, '\0'));
}
