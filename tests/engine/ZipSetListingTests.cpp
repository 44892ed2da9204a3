#include "Listing.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

// A ZIP cut into numbered parts keeps its central directory at the end of the whole set, with offsets
// of the whole set: the listing finds every entry's packed size through any part.
TEST(ZipSetListingTest, PackedSizesComeFromTheWholeSet) {
    TempDir dir;
    std::vector<Entry> entries = {Entry::dir("docs/")};
    for (int i = 0; i < 12; ++i)
        entries.push_back(
            Entry::file("docs/file" + std::to_string(i) + ".txt",
                        std::string(200 + i, 'a') + randomBytes(300, static_cast<uint32_t>(i))));
    writeArchive(dir / "set.zip", entries);
    const ArchiveListing whole = ArchiveEngine::list(dir / "set.zip");
    ASSERT_EQ(whole.items.size(), entries.size());
    for (size_t i = 1; i < whole.items.size(); ++i)
        ASSERT_TRUE(whole.items[i].packed) << whole.items[i].path;

    // Parts smaller than the central directory, so it spans several of them.
    const auto parts = splitByHand(dir / "set.zip", 300);
    fs::remove(dir / "set.zip");
    ASSERT_GT(parts.size(), 5u);
    for (const fs::path& part : {parts.front(), parts[2], parts.back()}) {
        SCOPED_TRACE(part.filename().string());
        const ArchiveListing listing = ArchiveEngine::list(part);
        ASSERT_EQ(listing.items.size(), whole.items.size());
        for (size_t i = 0; i < listing.items.size(); ++i)
            EXPECT_EQ(listing.items[i].packed, whole.items[i].packed) << listing.items[i].path;
    }
}
