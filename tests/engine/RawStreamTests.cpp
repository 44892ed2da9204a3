#include "Extract.h"
#include "IntegrityTest.h"
#include "Listing.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

// A compressed single file whose content begins with zero bytes (a disk image, a sparse file) looks
// like an empty TAR to libarchive; it is its content, one file, never an empty archive.
TEST(RawStreamTest, ContentBeginningWithZerosIsOneFile) {
    TempDir dir;
    const std::string content = std::string(8192, '\0') + "boot sector" + std::string(1000, '\0');
    writeFile(dir / "disk.img", content);
    for (const char* tool : {"gzip", "bzip2", "xz"}) {
        SCOPED_TRACE(tool);
        if (!hasTool(tool))
            continue;
        const fs::path archive = dir / (std::string("disk.img.") + (tool[0] == 'g'   ? "gz"
                                                                    : tool[0] == 'b' ? "bz2"
                                                                                     : "xz"));
        ASSERT_EQ(
            run(std::string(tool) + " -c " + shellQuoted(dir / "disk.img") + " > " + shellQuoted(archive))
                .exitCode,
            0);

        const ArchiveListing listing = ArchiveEngine::list(archive);
        ASSERT_EQ(listing.items.size(), 1u);
        EXPECT_EQ(listing.items[0].path, "disk.img");
        EXPECT_EQ(listing.items[0].size, static_cast<int64_t>(content.size()));
        EXPECT_EQ(listing.formatName, "raw");

        const fs::path out = dir / (std::string("out-") + tool);
        const ExtractResult extracted = ArchiveEngine::extract(archive, out);
        EXPECT_EQ(extracted.files, 1);
        EXPECT_EQ(readFile(out / "disk.img"), content);

        const TestResult tested = ArchiveEngine::test(archive);
        EXPECT_EQ(tested.files, 1);
        EXPECT_EQ(tested.bytes, static_cast<int64_t>(content.size()));
        EXPECT_TRUE(tested.errors.empty());
    }
}

// An empty TAR is nothing but zero bytes: compressed, it still lists as an empty archive.
TEST(RawStreamTest, CompressedEmptyTarStaysAnEmptyArchive) {
    TempDir dir;
    for (const char* filter : {"gzip", "bzip2", "xz"}) {
        SCOPED_TRACE(filter);
        const fs::path archive = dir / (std::string("empty.tar.") + filter);
        writeArchive(archive, {}, spec("pax", filter));
        const ArchiveListing listing = ArchiveEngine::list(archive);
        EXPECT_TRUE(listing.items.empty());
        EXPECT_EQ(listing.formatName, "tar");
        EXPECT_EQ(ArchiveEngine::test(archive).files, 0);
    }
}
