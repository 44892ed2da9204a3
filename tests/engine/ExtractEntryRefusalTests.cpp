/*
 * Packs one TAR in which writable entries are mixed with ones the file system must refuse,
 * extracts it once, then checks the warnings, the counts, the written paths and the contents on
 * disk. Since last.txt comes after the refusals, finding it shows that they did not end the
 * extraction.
 */
#include "Extract.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace testsupport;
using testing::ElementsAre;

// An entry the file system refuses for the entry's own sake is skipped with a warning that names it
// and the reason; every other entry is still written.
TEST(ExtractEntryRefusalTest, SkipsEntriesTheFileSystemRefusesAndGoesOn) {
    TempDir dir;
    // 300 bytes is over the 255 that common file systems allow for one name, whether of a file or
    // a folder.
    const std::string longName(300, 'n');
    const fs::path archive = dir / "a.tar";
    writeArchive(archive,
                 {Entry::file("first.txt", "1"), Entry::file(longName + ".txt", "too long"),
                  Entry::file(longName + "/inside.txt", "folder too long"), Entry::file("same", "a file"),
                  Entry::dir("same"), Entry::file("same/below.txt", "under a file"),
                  Entry::file("last.txt", "2")},
                 spec("pax"));

    const ExtractResult result = ArchiveEngine::extract(archive, dir / "out");

    EXPECT_THAT(result.warnings,
                ElementsAre("Skipped " + longName + ".txt: File name too long",
                            "Skipped " + longName + "/inside.txt: File name too long",
                            "Skipped same: Not a directory", "Skipped same/below.txt: Not a directory"));
    EXPECT_EQ(result.files, 3);
    EXPECT_EQ(result.folders, 0);
    // Ordered by path: in the archive, same comes before last.txt.
    EXPECT_THAT(result.written,
                ElementsAre(dir / "out" / "first.txt", dir / "out" / "last.txt", dir / "out" / "same"));
    EXPECT_EQ(readFile(dir / "out" / "first.txt"), "1");
    EXPECT_EQ(readFile(dir / "out" / "same"), "a file");
    EXPECT_EQ(readFile(dir / "out" / "last.txt"), "2");
}
