// Plain text is not an archive: neither a text file nor a compressed one is ever listed as entries
// named after its lines; a compressed text lists and extracts as the one file it holds.

#include "ArchiveError.h"
#include "EngineTestSupport.h"
#include "Extract.h"
#include "Listing.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

struct Text {
    const char* name; // the file's name before ".gz"
    const char* contents;
};

// Texts that a manifest reader takes for a list of files.
const Text texts[] = {
    {"data.csv", "id,name,price\n1,apple,0.5\n2,pear,0.7\n"},
    {"notes.txt", "hello\n"},
    {"pear.json", R"({"name":"pear","tags":["fruit","green"],"price":0.7})"},
    {"words.txt", "apple\nbanana\ncherry\ndamson\n"},
    {"hosts.txt", "10.0.0.1\n192.168.1.20\n172.16.0.5\n"},
};

void PrintTo(const Text& text, std::ostream* out) {
    *out << text.name;
}

class TextStreamTest : public testing::TestWithParam<Text> {
protected:
    TempDir dir;
};

} // namespace

TEST_P(TextStreamTest, APlainTextIsNotAnArchive) {
    const fs::path plain = dir / GetParam().name;
    writeFile(plain, GetParam().contents);
    EXPECT_EQ(errorOf([&] { ArchiveEngine::list(plain); }),
              ArchiveError::failed("Not an archive, or the format is not supported."));
}

TEST_P(TextStreamTest, ACompressedTextListsAndExtractsAsItsContent) {
    const std::string name = GetParam().name;
    const std::string contents = GetParam().contents;
    const fs::path gzipped = dir / (name + ".gz");
    writeFile(dir / "src" / name, contents);
    ASSERT_EQ(run("gzip -c " + shellQuoted(dir / "src" / name) + " > " + shellQuoted(gzipped)).exitCode, 0);

    const ArchiveListing listing = ArchiveEngine::list(gzipped);
    EXPECT_EQ(listing.formatName, "raw");
    ASSERT_EQ(listing.items.size(), 1u);
    EXPECT_EQ(listing.items[0].path, name);
    EXPECT_EQ(listing.items[0].size, static_cast<int64_t>(contents.size()));

    const fs::path out = dir / "out";
    fs::create_directory(out);
    const ExtractResult result = ArchiveEngine::extract(gzipped, out);
    EXPECT_EQ(result.files, 1);
    std::vector<fs::path> written;
    for (const auto& item : fs::directory_iterator(out))
        written.push_back(item.path().filename());
    EXPECT_EQ(written, std::vector<fs::path>{name});
    EXPECT_EQ(readFile(out / name), contents);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextStreamTest, testing::ValuesIn(texts),
                         [](const testing::TestParamInfo<Text>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });
