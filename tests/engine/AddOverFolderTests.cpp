#include "ArchiveError.h"
#include "EngineTestSupport.h"
#include "Rewrite.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testsupport;
using ArchiveEngine::RewriteEdits;

namespace {

// The entries of an archive as "path" ("path/" for folders), in order.
std::vector<std::string> names(const fs::path& archive) {
    std::vector<std::string> out;
    for (const Entry& e : readArchive(archive))
        out.push_back(e.path);
    return out;
}

class AddOverFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!hasTool("zip") || !hasTool("bsdtar"))
            GTEST_SKIP() << "zip or bsdtar missing";
    }
    // Runs `command` in the folder `src`, which it archives into `archive`.
    void make(const std::string& command, const fs::path& archive) {
        const auto made = run("cd " + shellQuoted(src.path()) + " && " + command + " " +
                              shellQuoted(archive) + " " + sources);
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }
    WriteResult add(const fs::path& archive, OutFormat format, const std::vector<fs::path>& items,
                    const std::string& into = "") {
        return ArchiveEngine::rewrite(archive, archive, {format, 5, std::nullopt, ZipEncryption::aes256},
                                      std::nullopt, {.adds = items, .addPrefix = into}, {}, {}, temp.path());
    }

    TempDir src;
    TempDir dir;
    TempDir temp;
    std::string sources;
};

// An archive holding both "x/" and the file "x" cannot be extracted, whether the folder has an entry of
// its own or is only implied by the entries below it.
TEST_F(AddOverFolderTest, AFileAddedWhereTheArchiveHoldsAFolderIsRefused) {
    writeFile(src / "docs" / "x" / "a.txt", "a");
    writeFile(src / "other.txt", "other");
    writeFile(dir / "x", "a file named x");
    const struct {
        const char* name;
        std::string command;
        std::string sources;
        OutFormat format;
        std::string into;
    } cases[] = {
        {"zip, folder entry", "zip -qr", "docs other.txt", OutFormat::zip, "docs"},
        {"zip, implied folder", "zip -qrD", "docs other.txt", OutFormat::zip, "docs"},
        {"tar, folder entry", "bsdtar -cf", "docs other.txt", OutFormat::tar, "docs"},
        {"tar, implied folder", "bsdtar -cf", "docs/x/a.txt other.txt", OutFormat::tar, "docs/"},
    };
    for (const auto& c : cases) {
        const fs::path archive = dir / ("a." + std::string(fileExtension(c.format)));
        fs::remove(archive);
        sources = c.sources;
        make(c.command, archive);
        const std::string before = readFile(archive);
        const ArchiveError error = errorOf([&] { add(archive, c.format, {dir / "x"}, c.into); });
        EXPECT_STREQ(error.what(), "The archive already holds a folder named “x”.") << c.name;
        EXPECT_EQ(readFile(archive), before) << c.name;
        EXPECT_TRUE(fs::is_empty(temp.path())) << c.name;
    }
}

// The added item takes the place of a file of its name, as a folder or as a file.
TEST_F(AddOverFolderTest, AnAddedItemStillReplacesAFileOfItsName) {
    writeFile(src / "x", "old x");
    writeFile(src / "y", "old y");
    writeFile(dir / "x" / "b.txt", "b");
    writeFile(dir / "y", "new y");
    sources = "x y";
    for (const OutFormat format : {OutFormat::zip, OutFormat::tar}) {
        const fs::path archive = dir / ("r." + std::string(fileExtension(format)));
        make(format == OutFormat::zip ? "zip -q" : "bsdtar -cf", archive);
        add(archive, format, {dir / "x", dir / "y"});
        EXPECT_EQ(names(archive), (std::vector<std::string>{"x/", "x/b.txt", "y"})) << label(format);
        EXPECT_EQ(readArchive(archive).back().contents, "new y");
    }
}

} // namespace
