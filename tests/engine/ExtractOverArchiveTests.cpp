// Extraction beside the archive with Replace: entries named like the archive or one of its parts are
// skipped with a warning instead of overwriting the file being read.

#include "Extract.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace testsupport;

TEST(ExtractOverArchiveTest, ReplaceSkipsTheArchiveAndEveryPartOfItsSet) {
    TempDir dir;
    writeArchive(dir / "whole.zip",
                 {Entry::file("set.zip.001", "one"), Entry::file("set.zip.002", "two"),
                  Entry::file("free.txt", "free"), Entry::file("pad.bin", randomBytes(3000))});
    const auto parts = splitByHand(dir / "whole.zip", 1500);
    for (size_t i = 0; i < parts.size(); ++i)
        fs::rename(parts[i], dir / ("set.zip.00" + std::to_string(i + 1)));
    fs::remove(dir / "whole.zip");
    const std::string firstPart = readFile(dir / "set.zip.001");
    const std::string secondPart = readFile(dir / "set.zip.002");

    const ExtractResult result = ArchiveEngine::extract(dir / "set.zip.001", dir.path(), std::nullopt,
                                                        std::nullopt, "", OverwriteMode::replace);
    EXPECT_EQ(readFile(dir / "set.zip.001"), firstPart);
    EXPECT_EQ(readFile(dir / "set.zip.002"), secondPart);
    EXPECT_EQ(readFile(dir / "free.txt"), "free");
    ASSERT_EQ(result.warnings.size(), 2u);
    EXPECT_NE(result.warnings[0].find("set.zip.001"), std::string::npos);
    EXPECT_NE(result.warnings[1].find("set.zip.002"), std::string::npos);
}

// A link that points at the archive is replaced itself; the archive behind it stays whole.
TEST(ExtractOverArchiveTest, ALinkToTheArchiveIsReplacedNotTheArchive) {
    TempDir dir;
    writeArchive(dir / "a.zip", {Entry::file("link.zip", "entry data")});
    const std::string archive = readFile(dir / "a.zip");
    fs::create_symlink(dir / "a.zip", dir / "link.zip");
    const ExtractResult result = ArchiveEngine::extract(dir / "a.zip", dir.path(), std::nullopt, std::nullopt,
                                                        "", OverwriteMode::replace);
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_FALSE(fs::is_symlink(dir / "link.zip"));
    EXPECT_EQ(readFile(dir / "link.zip"), "entry data");
    EXPECT_EQ(readFile(dir / "a.zip"), archive);
}
