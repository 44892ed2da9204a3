// The archive table's rows: natural name order, every sortable column in both directions with folders
// first, and the search below a folder.

#include "archive/FolderRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a file entry with only the given facts set. `packed` and `modified` stay empty unless
// passed, so the tests can tell an unknown value from zero; `modified` is a number of seconds
// handed to `Date`.
ArchiveItem file(std::string path, int64_t size, std::optional<int64_t> packed = std::nullopt,
                 std::optional<int64_t> modified = std::nullopt) {
    ArchiveItem item;
    item.path = std::move(path);
    item.size = size;
    item.packed = packed;
    if (modified)
        item.modified = Date(std::chrono::seconds(*modified));
    return item;
}

// An explicit directory entry, for a folder that holds nothing. The folder "alpha" needs none: it
// exists only through the paths of the files below it.
ArchiveItem folder(std::string path) {
    ArchiveItem item;
    item.path = std::move(path);
    item.isDirectory = true;
    return item;
}

// Turns sorted indexes back into names. The indexes have a meaning only in the set that sorted
// them, so `set` and `order` must belong together.
std::vector<std::string> names(const RowSet& set, const std::vector<uint32_t>& order) {
    std::vector<std::string> shown;
    for (const uint32_t index : order)
        shown.emplace_back(set.node(index)->name());
    return shown;
}

class FolderRowsTest : public testing::Test {
protected:
    // Two folders and five files at the root, chosen so that every column orders them differently.
    const std::shared_ptr<const Node> root = Node::build({
        file("file10.txt", 300, 100, 1000),
        file("file2.txt", 100, std::nullopt, 3000),
        file("File3.png", 200, 50, 2000),
        file("notes", 50, 10),
        file("b.zip", 400, 400, 500),
        folder("Zeta"),
        file("alpha/readme.txt", 5),
        file("alpha/docs/READ_ME.md", 7),
    });

    // Lists the root's direct children only, so the two files below "alpha" do not appear in the
    // result.
    std::vector<std::string> sortedNames(SortOrder order) const {
        const auto set = RowSet::children(root);
        return names(*set, set->sorted(order));
    }
};

TEST_F(FolderRowsTest, NamesSortNaturallyIgnoringCaseWithFoldersFirstInBothDirections) {
    // Digits compare as numbers: 2 < 3 < 10 puts "file10.txt" after "File3.png", where plain text
    // order would put it before "file2.txt".
    EXPECT_EQ(sortedNames({{ArchiveColumn::name, true}}),
              (std::vector<std::string>{"alpha", "Zeta", "b.zip", "file2.txt", "File3.png", "file10.txt",
                                        "notes"}));
    // Descending turns each group round on its own. A reversal of the whole list would put the
    // folders last.
    EXPECT_EQ(sortedNames({{ArchiveColumn::name, false}}),
              (std::vector<std::string>{"Zeta", "alpha", "notes", "file10.txt", "File3.png", "file2.txt",
                                        "b.zip"}));
}

TEST_F(FolderRowsTest, EverySortableColumnOrdersFilesWhileFoldersStayFirst) {
    // Holds the expected order of the five files only; the order of the two folders is left open
    // here.
    struct Case {
        SortKey key;
        std::vector<std::string> files;
    };
    // The sizes are 50, 100, 200, 300 and 400, from "notes" to "b.zip". In the kind case
    // "file2.txt" and "file10.txt" are both TXT files, and the expected order settles their tie by
    // natural name order.
    const std::vector<Case> cases = {
        {{ArchiveColumn::size, true}, {"notes", "file2.txt", "File3.png", "file10.txt", "b.zip"}},
        {{ArchiveColumn::size, false}, {"b.zip", "file10.txt", "File3.png", "file2.txt", "notes"}},
        // No packed size sorts as -1, before every file that has one.
        {{ArchiveColumn::packed, true}, {"file2.txt", "notes", "File3.png", "file10.txt", "b.zip"}},
        // Plain text order of the kinds: "Document" < "PNG File" < "TXT File" < "ZIP Archive".
        {{ArchiveColumn::kind, true}, {"notes", "File3.png", "file2.txt", "file10.txt", "b.zip"}},
        // No date sorts as the distant past.
        {{ArchiveColumn::modified, true}, {"notes", "b.zip", "file10.txt", "File3.png", "file2.txt"}},
        {{ArchiveColumn::modified, false}, {"file2.txt", "File3.png", "file10.txt", "b.zip", "notes"}},
    };
    for (const Case& testCase : cases) {
        const auto shown = sortedNames({testCase.key});
        // Must stop the test on a mismatch: the lines below read the first two names and start a
        // range at the third, which a shorter list would not have.
        ASSERT_EQ(shown.size(), 7u);
        EXPECT_TRUE(shown[0] == "alpha" || shown[0] == "Zeta") << int(testCase.key.column);
        EXPECT_TRUE(shown[1] == "alpha" || shown[1] == "Zeta") << int(testCase.key.column);
        EXPECT_EQ(std::vector<std::string>(shown.begin() + 2, shown.end()), testCase.files)
            << "column " << int(testCase.key.column)
            << (testCase.key.ascending ? " ascending" : " descending");
    }
}

TEST_F(FolderRowsTest, LaterKeysBreakTiesOfTheFirst) {
    // "c" and "a" tie at size 1. Packed size descending then puts "a" (9) before "c" (5), while
    // "b" comes last for its size of 2, whatever its packed size.
    const auto tied = Node::build({file("c", 1, 5), file("a", 1, 9), file("b", 2, 1)});
    const auto set = RowSet::children(tied);
    EXPECT_EQ(names(*set, set->sorted({{ArchiveColumn::size, true}, {ArchiveColumn::packed, false}})),
              (std::vector<std::string>{"a", "c", "b"}));
    // With no second key the tie still has a fixed result: "a" comes before "c", although "c" was
    // given first.
    EXPECT_EQ(names(*set, set->sorted({{ArchiveColumn::size, true}})),
              (std::vector<std::string>{"a", "c", "b"}));
}

TEST_F(FolderRowsTest, SearchFindsNodesAtAnyDepthBelowTheFolderIgnoringCase) {
    // The matches lie at different depths, one in "alpha" and one in "alpha/docs". Past the shared
    // "read", the underscore sorts ahead of the "m".
    const auto set = RowSet::matches(root, QStringLiteral("READ"));
    EXPECT_EQ(names(*set, set->sorted({{ArchiveColumn::name, true}})),
              (std::vector<std::string>{"READ_ME.md", "readme.txt"}));
    // The letter is in "alpha" itself but not in "docs", so the searched folder would show up here
    // if it counted as a match.
    const auto inAlpha = RowSet::matches(nodeRef(root, root->find("alpha")), QStringLiteral("a"));
    // The folder searched is never among its own matches.
    EXPECT_EQ(names(*inAlpha, inAlpha->sorted({{ArchiveColumn::name, true}})),
              (std::vector<std::string>{"READ_ME.md", "readme.txt"}));
}

TEST_F(FolderRowsTest, RatioIsNotSortable) {
    // The packed size is checked as well, so that an `isSortable` that refuses everything would
    // fail.
    EXPECT_FALSE(isSortable(ArchiveColumn::ratio));
    EXPECT_TRUE(isSortable(ArchiveColumn::packed));
}

} // namespace
