// The archive window's browsing state over real archives: navigation, search, selection and status
// texts, editability by format, pruning after a reload, and large folders computed off the GUI thread.

#include "ArchiveSessionFixture.h"
#include "ByteFormatter.h"
#include "UiTestSupport.h"
#include "archive/ArchiveBrowser.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

using testloop::runUntil;
using testsupport::Entry;

// Returns the names in row order, so a comparison with a list checks the sorting as well as the
// content. A name is the last part of the path: a search match such as docs/readme.txt appears as
// "readme.txt".
std::vector<std::string> shownNames(const ArchiveBrowser& browser) {
    std::vector<std::string> names;
    for (size_t row = 0; row < browser.rows().size(); ++row)
        names.emplace_back(browser.rows().node(row)->name());
    return names;
}

class ArchiveBrowserTest : public testing::Test {
protected:
    uitest::ArchiveFixture fixture;

    // Writes and loads a fresh archive on each call. No folder entries are written, so docs and
    // docs/img exist through the paths of their files alone. The root shows four rows, and the six
    // files hold 7 + 300 + 1 + 3 + 3 + 1 = 315 bytes, numbers the tests below rely on.
    std::shared_ptr<ArchiveSession> sampleSession() {
        return fixture.loaded(
            fixture.write("sample.zip", {
                                            Entry::file("docs/readme.txt", "read me"),
                                            Entry::file("docs/img/a.png", std::string(300, 'a')),
                                            Entry::file("docs/img/b.png", "b"),
                                            Entry::file("file10.txt", "ten"),
                                            Entry::file("file2.txt", "two"),
                                            Entry::file("Readers.md", "r"),
                                        }));
    }
};

TEST_F(ArchiveBrowserTest, StartsAtTheRootSortedByNameWithNothingSelected) {
    ArchiveBrowser browser(sampleSession());
    EXPECT_EQ(browser.folder(), "");
    EXPECT_EQ(browser.sortOrder(), (SortOrder{{ArchiveColumn::name, true}}));
    EXPECT_TRUE(browser.selection().empty());
    EXPECT_TRUE(browser.query().isEmpty());
    // Digits compare as numbers, so 2 comes before 10, and letters compare without case: plain
    // byte order would put "Readers.md" first.
    EXPECT_EQ(shownNames(browser),
              (std::vector<std::string>{"docs", "file2.txt", "file10.txt", "Readers.md"}));
}

TEST_F(ArchiveBrowserTest, NavigationClearsSelectionAndSearch) {
    ArchiveBrowser browser(sampleSession());
    browser.open("docs/img");
    EXPECT_EQ(browser.folderComponents(), (QStringList{"docs", "img"}));
    // Selection and search are both set before going up, so that the empty values checked
    // afterwards prove they were cleared.
    browser.setSelection({"docs/img/a.png"});
    browser.setQuery(QStringLiteral("a"));
    browser.goToEnclosingFolder();
    EXPECT_EQ(browser.folder(), "docs");
    EXPECT_TRUE(browser.selection().empty());
    EXPECT_TRUE(browser.query().isEmpty());
    EXPECT_EQ(shownNames(browser), (std::vector<std::string>{"img", "readme.txt"}));
    browser.goToEnclosingFolder();
    EXPECT_EQ(browser.folder(), "");
    // Going up from the root must leave the browser at the root.
    browser.goToEnclosingFolder();
    EXPECT_EQ(browser.folder(), "");
}

TEST_F(ArchiveBrowserTest, BreadcrumbOpensTheFolderOfItsComponent) {
    const auto session = fixture.loaded(fixture.write("deep.zip", {Entry::file("a/b/c/d.txt", "d")}));
    ArchiveBrowser browser(session);
    browser.open("a/b/c");
    EXPECT_EQ(browser.folderComponents(), (QStringList{"a", "b", "c"}));
    // Components count from zero and the root is not one of them, so index 1 of a, b, c means b
    // and opens a/b.
    browser.openBreadcrumb(1);
    EXPECT_EQ(browser.folder(), "a/b");
    EXPECT_EQ(shownNames(browser), std::vector<std::string>{"c"});
}

TEST_F(ArchiveBrowserTest, AMissingFolderShowsTheRoot) {
    ArchiveBrowser browser(sampleSession());
    browser.open("nowhere");
    // The node shown is checked, not the folder string: a path that is not in the listing falls
    // back to the root node and its four rows.
    EXPECT_EQ(browser.currentNode()->path(), "");
    EXPECT_EQ(shownNames(browser).size(), 4u);
}

TEST_F(ArchiveBrowserTest, SearchFindsNodesBelowTheFolderAndKeepsTheFolder) {
    ArchiveBrowser browser(sampleSession());
    browser.setQuery(QStringLiteral("READ"));
    EXPECT_EQ(browser.folder(), "");
    // The match ignores case and reaches into docs from the root. The results form one list sorted
    // by name, where "reade" comes before "readm", whatever folder they lie in.
    EXPECT_EQ(shownNames(browser), (std::vector<std::string>{"Readers.md", "readme.txt"}));
    browser.open("docs");
    // The query is set after open, because opening a folder clears the search. Each path below
    // this folder starts with "docs", so the empty result also shows that a search compares names
    // and not whole paths.
    browser.setQuery(QStringLiteral("docs"));
    EXPECT_TRUE(shownNames(browser).empty()) << "the folder searched is not among its matches";
}

TEST_F(ArchiveBrowserTest, StatusTextCountsTheArchiveOrTheSelection) {
    const auto session = sampleSession();
    ArchiveBrowser browser(session);
    // Expected sizes go through the same formatter as the status text, so the test does not depend
    // on how sizes are written.
    const auto& bytes = Platform::byteFormatter();
    const QString archiveSize = bytes.string(session->listing()->archiveSize);
    EXPECT_EQ(browser.statusText(),
              QStringLiteral("6 files, %1 → %2").arg(bytes.string(7 + 300 + 1 + 3 + 3 + 1), archiveSize));
    // A selected folder counts as one row but brings the size of everything below it: 7 + 300 + 1
    // = 308.
    browser.setSelection({"docs"});
    EXPECT_EQ(browser.statusText(), QStringLiteral("1 of 4 selected, %1").arg(bytes.string(308)));
    // The total is now the number of matches: a.png, readme.txt and Readers.md contain an "a",
    // which makes 3.
    browser.setQuery(QStringLiteral("a"));
    browser.setSelection({"docs/img/a.png"});
    EXPECT_EQ(browser.statusText(), QStringLiteral("1 of 3 selected, %1").arg(bytes.string(300)));

    ArchiveBrowser single(fixture.loaded(fixture.write("one.zip", {Entry::file("only.txt", "x")})));
    // The wording does not change with the count. Just the start is compared, since the sizes
    // follow it.
    EXPECT_TRUE(single.statusText().startsWith(QStringLiteral("1 files, ")));
}

TEST_F(ArchiveBrowserTest, RowsHiddenByASearchStaySelectedUntilNavigation) {
    ArchiveBrowser browser(sampleSession());
    browser.setSelection({"file2.txt"});
    // This search matches the docs folder alone, so the selected file2.txt is no longer among the
    // rows, yet the selection keeps it.
    browser.setQuery(QStringLiteral("docs"));
    EXPECT_EQ(browser.selection(), std::vector<std::string>{"file2.txt"});
    browser.open("docs");
    EXPECT_TRUE(browser.selection().empty());
}

TEST_F(ArchiveBrowserTest, OnlyZip7zAndTarFormatsAreEditable) {
    // One archive format with the answer expected for it. The name gives the file its extension,
    // while the spec decides what is really written.
    struct Case {
        std::string name;
        testsupport::ArchiveSpec spec;
        bool editable;
    };
    // Compression around a tar does not stop editing, but the same gzip around a single raw file
    // does. A cpio archive can be listed and still not be edited.
    const std::vector<Case> cases = {
        {"a.zip", testsupport::spec("zip"), true},
        {"a.7z", testsupport::spec("7zip"), true},
        {"a.tar.gz", testsupport::spec("pax", "gzip"), true},
        {"a.txt.gz", testsupport::spec("raw", "gzip"), false},
        {"a.cpio", testsupport::spec("cpio"), false},
    };
    for (const Case& testCase : cases) {
        ArchiveBrowser browser(
            fixture.loaded(fixture.write(testCase.name, {Entry::file("a.txt", "a")}, testCase.spec)));
        EXPECT_EQ(browser.formatIsEditable(), testCase.editable) << testCase.name;
    }
    // This session is never loaded. Without a listing there is no format to judge, so even a zip
    // is not editable.
    ArchiveBrowser unloaded(fixture.session(fixture.write("b.zip", {Entry::file("a.txt", "a")})));
    EXPECT_FALSE(unloaded.formatIsEditable());
}

TEST_F(ArchiveBrowserTest, AReloadDropsVanishedPathsAndAVanishedFolder) {
    const auto session = sampleSession();
    ArchiveBrowser browser(session);
    browser.open("docs/img");
    browser.setSelection({"docs/img/a.png", "docs/img/b.png"});
    [[maybe_unused]] auto edit =
        session->modify(QStringLiteral("Deleting"), {"docs/img/a.png"}, {}, {}, "", {});
    // The revision reaches 2 once the result of the first edit has been loaded. By then the
    // browser must already have dropped the deleted path and kept the other one.
    ASSERT_TRUE(runUntil([&] { return session->revision() == 2; }, std::chrono::seconds(20)).satisfied);
    EXPECT_EQ(browser.folder(), "docs/img");
    EXPECT_EQ(browser.selection(), std::vector<std::string>{"docs/img/b.png"});
    EXPECT_EQ(shownNames(browser), std::vector<std::string>{"b.png"});

    // Deleting the open folder leaves its parent docs in place, because readme.txt is still there.
    // The browser nevertheless goes back to the root, not to the nearest folder left.
    [[maybe_unused]] auto second = session->modify(QStringLiteral("Deleting"), {"docs/img"}, {}, {}, "", {});
    ASSERT_TRUE(runUntil([&] { return session->revision() == 3; }, std::chrono::seconds(20)).satisfied);
    EXPECT_EQ(browser.folder(), "");
    EXPECT_TRUE(browser.selection().empty());
}

TEST_F(ArchiveBrowserTest, LargeFoldersAreSortedOffTheGuiThreadAndOnlyTheLatestOrderIsShown) {
    std::vector<Entry> entries;
    // The count is derived from the threshold, so the folder stays large enough for background
    // sorting if the threshold changes.
    const int count = int(ArchiveBrowser::backgroundThreshold) + 1000;
    // Sizes repeat every 97 files, so the order by size differs clearly from the order by name.
    for (int index = 0; index < count; ++index)
        entries.push_back(
            Entry::file("big/file" + std::to_string(index) + ".txt", std::string(size_t(index % 97), 'x')));
    ArchiveBrowser browser(fixture.loaded(fixture.write("big.zip", entries)));
    QSignalSpy rowsChanged(&browser, &ArchiveBrowser::rowsChanged);
    browser.open("big");
    EXPECT_TRUE(browser.rowsPending());
    // Both sorts are requested before the event loop runs again, while the rows for open are still
    // pending. Three requests therefore overlap, and the single rowsChanged counted below must
    // belong to the last one.
    browser.sortBy(ArchiveColumn::size, false);
    browser.sortBy(ArchiveColumn::name, false);
    ASSERT_TRUE(runUntil([&] { return !browser.rowsPending(); }).satisfied);
    EXPECT_EQ(rowsChanged.count(), 1) << "results overtaken by a newer order are dropped";
    ASSERT_EQ(browser.rows().size(), size_t(count));
    // Descending order with digits compared as numbers puts the highest index first and file0
    // last.
    EXPECT_EQ(browser.rows().node(0)->name(), "file" + std::to_string(count - 1) + ".txt");
    EXPECT_EQ(browser.rows().node(size_t(count) - 1)->name(), "file0.txt");

    browser.setQuery(QStringLiteral("file59"));
    EXPECT_TRUE(browser.rowsPending()) << "a large search waits for typing to pause";
    ASSERT_TRUE(runUntil([&] { return !browser.rowsPending(); }).satisfied);
    // The sum is 1 + 10 + 100. It holds while the folder has at least 6000 and at most 59000
    // files; a threshold that moves the count outside this range changes the expected number.
    EXPECT_EQ(browser.rows().size(), 111u); // file59, file590 … file599 and file5900 … file5999
}

} // namespace
