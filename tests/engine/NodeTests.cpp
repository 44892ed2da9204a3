/*
 * Checks how a flat list of archive items becomes a tree of nodes, and how that tree is searched.
 * Node::build creates the folders that paths imply, and sizes, dates and encryption flags then
 * flow from the files up to the root; find and collectMatches walk the result downwards. The nodes
 * belong to the tree, so a test keeps the root alive while it uses pointers into it. The last test
 * covers PackedItems, which stores items compactly and hands them back in the order they were
 * added.
 */
#include "Node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace std::chrono_literals;

namespace {

// t0 is the older date, so a test can tell a folder's own date from the newest one among its
// children.
const Date t0{1'600'000'000s};
const Date t1{1'700'000'000s};

// The defaults give a complete file. Passing std::nullopt for packed or modified makes an item
// that lacks the value, which is different from leaving the argument out.
ArchiveItem file(std::string path, int64_t size = 10, std::optional<int64_t> packed = 5,
                 std::optional<Date> modified = t1) {
    ArchiveItem item;
    item.path = std::move(path);
    item.size = size;
    item.packed = packed;
    item.modified = modified;
    return item;
}

ArchiveItem folder(std::string path, std::optional<Date> modified = std::nullopt) {
    ArchiveItem item;
    item.path = std::move(path);
    item.isDirectory = true;
    item.modified = modified;
    return item;
}

// Copies the paths and sorts them, so that expectations do not depend on the order in which nodes
// were visited. The sort is by bytes, which puts "Ärger.txt" after the ASCII names.
std::vector<std::string> namesOf(const std::vector<const Node*>& nodes) {
    std::vector<std::string> names;
    for (const Node* node : nodes)
        names.emplace_back(node->path());
    std::sort(names.begin(), names.end());
    return names;
}

// Starts from an empty list on each call, because collectMatches adds to whatever the list already
// holds.
std::vector<std::string> search(const Node& from, std::string_view query) {
    std::vector<const Node*> matches;
    from.collectMatches(query, matches);
    return namesOf(matches);
}

} // namespace

TEST(NodeBuildTest, SingleDeepItemSynthesisesFoldersWithItsTotals) {
    // The only item is the file; "a" and "a/b" exist just because its path names them.
    const auto root = Node::build({file("a/b/c.txt", 42, 7, t1)});
    ASSERT_EQ(root->children().size(), 1u);
    const Node* a = root->children()[0];
    const Node* b = root->find("a/b");
    const Node* c = root->find("a/b/c.txt");
    ASSERT_TRUE(b && c);
    EXPECT_EQ(a->path(), "a");
    EXPECT_EQ(b->path(), "a/b");
    EXPECT_EQ(c->path(), "a/b/c.txt");
    EXPECT_EQ(c->name(), "c.txt");
    EXPECT_EQ(c->parent(), b);
    EXPECT_EQ(b->parent(), a);
    EXPECT_EQ(a->parent(), root.get());
    EXPECT_EQ(root->parent(), nullptr);
    // With a single file below them, the root and both folders must show exactly that file's
    // count, sizes and date.
    for (const Node* node : {root.get(), a, b, c}) {
        EXPECT_EQ(node->fileCount(), 1) << node->path();
        EXPECT_EQ(node->size(), 42) << node->path();
        EXPECT_EQ(node->packed(), 7) << node->path();
        EXPECT_EQ(node->modified(), t1) << node->path();
    }
    EXPECT_TRUE(a->isDirectory() && b->isDirectory());
    EXPECT_FALSE(c->isDirectory());
    EXPECT_EQ(root->name(), "");
    EXPECT_EQ(root->path(), "");
}

TEST(NodeBuildTest, FolderListedAfterItsChildKeepsChildrenAndOwnDate) {
    // The node for "a" already exists when the folder's own item arrives. The item has to update
    // that node, since replacing it would lose "x".
    const auto root =
        Node::build({file("a/x", 10, 5, t1), folder("a", t0), file("b/y", 1, 1, t1), folder("b")});
    const Node* a = root->find("a");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isDirectory());
    EXPECT_NE(a->find("x"), nullptr);
    EXPECT_EQ(a->modified(), t0);               // its own date wins over the newer child's
    EXPECT_EQ(root->find("b")->modified(), t1); // a listed folder without a date takes the child's
}

TEST(NodeBuildTest, FileFollowedByChildBecomesFolderWithChildTotals) {
    // Both orders must give the same tree. Once "a" has a child it is a folder, and its own 1000
    // bytes are dropped: the size is 3, not 1003.
    for (const auto& items :
         {std::vector{file("a", 1000), file("a/b", 3)}, std::vector{file("a/b", 3), file("a", 1000)}}) {
        const auto root = Node::build(items);
        const Node* a = root->find("a");
        ASSERT_TRUE(a);
        EXPECT_TRUE(a->isDirectory());
        EXPECT_EQ(a->size(), 3);
        EXPECT_EQ(a->fileCount(), 1);
        EXPECT_NE(a->find("b"), nullptr);
    }
}

TEST(NodeBuildTest, LastItemOfAPathWins) {
    // Differs from a plain file in each field checked below, including the missing packed size and
    // date, so a field left over from the earlier item would show.
    ArchiveItem link = file("x", 4, std::nullopt, std::nullopt);
    link.symlink = "target/file";
    link.isEncrypted = true;
    // Missing values overwrite too: the first "x" has a packed size of 5 and the date t1, and
    // neither may survive.
    auto root = Node::build({file("x", 1), link});
    const Node* x = root->find("x");
    EXPECT_EQ(x->size(), 4);
    EXPECT_EQ(x->packed(), std::nullopt);
    EXPECT_EQ(x->modified(), std::nullopt);
    EXPECT_TRUE(x->isEncrypted());
    EXPECT_EQ(x->symlink(), "target/file");

    // The reverse order checks that a plain file clears the link target and the encryption flag.
    // Assigning root lets go of the earlier tree, so x has to be looked up again.
    root = Node::build({link, file("x", 2, 1, t0)});
    x = root->find("x");
    EXPECT_EQ(x->symlink(), std::nullopt);
    EXPECT_FALSE(x->isEncrypted());
    EXPECT_EQ(x->modified(), t0);

    root = Node::build({folder("d"), file("d", 9)}); // a file item without children turns it back
    EXPECT_FALSE(root->find("d")->isDirectory());
    EXPECT_EQ(root->fileCount(), 1);
}

TEST(NodeTotalsTest, PackedSizeOnlyWhenEveryChildHasOne) {
    // One unknown packed size makes the folder's total unknown: "some" has 4 plus nothing known,
    // while "all" has 4 + 6 = 10. The plain sizes of "some" still add up to 30.
    const auto root = Node::build({file("some/a", 10, 4), file("some/b", 20, std::nullopt),
                                   file("all/a", 10, 4), file("all/b", 20, 6), folder("empty")});
    EXPECT_EQ(root->find("some")->packed(), std::nullopt);
    // An unknown packed size sorts as -1, below a known size of 0.
    EXPECT_EQ(root->find("some")->packedSortKey(), -1);
    EXPECT_EQ(root->find("some")->size(), 30);
    EXPECT_EQ(root->find("all")->packed(), 10);
    EXPECT_EQ(root->find("all")->packedSortKey(), 10);
    const Node* empty = root->find("empty");
    EXPECT_EQ(empty->packed(), std::nullopt);
    EXPECT_EQ(empty->size(), 0);
    EXPECT_EQ(empty->fileCount(), 0);
    EXPECT_EQ(empty->modified(), std::nullopt);
    EXPECT_EQ(root->packed(), std::nullopt); // "some" and "empty" have none
    // Only the four files count; the three folders do not.
    EXPECT_EQ(root->fileCount(), 4);
}

TEST(NodeTotalsTest, EncryptionAndNewestDatePropagateUp) {
    // The encrypted file is two folders deep and older than "a/plain". Its flag must climb through
    // "a/b" and "a" to the root without reaching the sibling "c", while "a" takes the newer date
    // t1.
    ArchiveItem secret = file("a/b/secret", 1, 1, t0);
    secret.isEncrypted = true;
    const auto root = Node::build({secret, file("a/plain", 1, 1, t1), file("c/undated", 1, 1, std::nullopt)});
    EXPECT_TRUE(root->find("a/b")->isEncrypted());
    EXPECT_TRUE(root->find("a")->isEncrypted());
    EXPECT_TRUE(root->isEncrypted());
    EXPECT_FALSE(root->find("c")->isEncrypted());
    EXPECT_EQ(root->find("a")->modified(), t1);
    EXPECT_EQ(root->find("c")->modified(), std::nullopt);
    // An undated node needs a key that can still be compared; the smallest date puts it before the
    // dated ones.
    EXPECT_EQ(root->find("c")->modifiedSortKey(), Date::min());
    EXPECT_EQ(root->find("a")->modifiedSortKey(), t1);
}

TEST(NodeTotalsTest, SumsStopAtTheLimitsOf64Bits) {
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    // In "big" the sizes add max to max and the packed sizes add 1 to max, and both sums stay at
    // max. In "neg", -max is one above the minimum, so the second addition would pass the lower
    // limit. Plain signed addition would be undefined behaviour here.
    const auto root = Node::build({file("big/a", max, max), file("big/b", max, 1), file("neg/a", -max, -max),
                                   file("neg/b", -max, -max)});
    EXPECT_EQ(root->find("big")->size(), max);
    EXPECT_EQ(root->find("big")->packed(), max);
    EXPECT_EQ(root->find("neg")->size(), std::numeric_limits<int64_t>::min());
}

TEST(NodeTest, InitAndEmptyBuildGiveAnEmptyRoot) {
    const auto made = std::make_shared<const Node>("", true);
    // Paths made only of slashes must not create nameless children, so this root has to match one
    // constructed directly.
    const auto built = Node::build({folder("/"), folder("//")}); // no components: ignored
    for (const Node* root : {made.get(), built.get()}) {
        EXPECT_TRUE(root->isDirectory());
        EXPECT_TRUE(root->children().empty());
        EXPECT_EQ(root->size(), 0);
        EXPECT_EQ(root->packed(), std::nullopt);
        EXPECT_EQ(root->modified(), std::nullopt);
        EXPECT_EQ(root->fileCount(), 0);
        EXPECT_EQ(root->find(""), root);
    }
}

TEST(NodeTest, IdentityIsThePath) {
    // The two trees give "a/b.txt" different sizes and "a" different children, yet equality and
    // hash must agree because only the path counts.
    const auto first = Node::build({file("a/b.txt", 1)});
    const auto second = Node::build({file("a/b.txt", 99), file("a/c.txt", 1)});
    EXPECT_EQ(*first->find("a/b.txt"), *second->find("a/b.txt"));
    EXPECT_EQ(std::hash<Node>{}(*first->find("a")), std::hash<Node>{}(*second->find("a")));
    EXPECT_FALSE(*second->find("a/b.txt") == *second->find("a/c.txt"));
}

TEST(NodeTest, SortKeysAndChildrenOrder) {
    // Listed out of order on purpose; the names below are compared without sorting, so the order
    // has to come from children(). The folder "photos.zip" checks that being a directory outranks
    // the suffix.
    const auto root = Node::build({file("z.zip"), file("notes.txt"), file("Makefile"), folder("photos.zip")});
    EXPECT_EQ(root->find("z.zip")->kind(), "ZIP Archive");
    EXPECT_EQ(root->find("notes.txt")->kind(), "TXT File");
    EXPECT_EQ(root->find("Makefile")->kind(), "Document");
    EXPECT_EQ(root->find("photos.zip")->kind(), "Folder");
    std::vector<std::string> names;
    for (const Node* child : root->children())
        names.emplace_back(child->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Makefile", "notes.txt", "photos.zip", "z.zip"}));
}

TEST(NodeFindTest, FollowsComponentsAndIgnoresEmptyOnes) {
    // Repeated, leading and trailing slashes are dropped while building as well as while finding,
    // so the second item becomes "x/y".
    const auto root = Node::build({file("a/b/c.txt"), file("//x///y//")});
    const Node* b = root->find("a/b");
    ASSERT_TRUE(b);
    EXPECT_EQ(root->find("a//b"), b);
    EXPECT_EQ(root->find("/a/b/"), b);
    EXPECT_EQ(b->find(""), b);
    // A lookup is relative to the node it starts from, so "c.txt" below b is the same node as the
    // full path below the root.
    EXPECT_EQ(b->find("c.txt"), root->find("a/b/c.txt"));
    EXPECT_EQ(root->find("x/y")->path(), "x/y"); // the node's path joins the components
    EXPECT_EQ(root->find("a/zz"), nullptr);
    // Going on past a file gives no node, rather than the last one reached.
    EXPECT_EQ(root->find("a/b/c.txt/deeper"), nullptr);
    EXPECT_EQ(root->find("A"), nullptr); // names are exact
}

TEST(NodeSearchTest, CaseInsensitiveContainmentBelowTheStartingFolder) {
    const auto root = Node::build({file("notes.txt"), file("docs/more/Notes.TXT"), file("docs/txt/readme.md"),
                                   file("Ärger.txt"), file("misc/ärger-2.log"), file("bad\xFF.bin"),
                                   file("greek/ΟΔΟΣ"), file("other.bin")});
    // Only a node's own name is compared, not its path: the folder "docs/txt" matches, but
    // "docs/txt/readme.md" inside it does not.
    EXPECT_EQ(search(*root, "TXT"),
              (std::vector<std::string>{"docs/more/Notes.TXT", "docs/txt", "notes.txt", "Ärger.txt"}));
    EXPECT_EQ(search(*root, "ÄRGER"), (std::vector<std::string>{"misc/ärger-2.log", "Ärger.txt"}));
    EXPECT_EQ(search(*root, "rger"), (std::vector<std::string>{"misc/ärger-2.log", "Ärger.txt"}));
    EXPECT_EQ(search(*root, "οδος"), (std::vector<std::string>{"greek/ΟΔΟΣ"})); // final sigma meets Σ
    EXPECT_EQ(search(*root, "\xFF"), (std::vector<std::string>{"bad\xFF.bin"}));
    // Invalid bytes match only themselves. If each were turned into the same replacement
    // character, this search would find "bad\xFF.bin".
    EXPECT_EQ(search(*root, "\xFE"), (std::vector<std::string>{}));
    // The folder a search starts from is never itself a result.
    EXPECT_EQ(search(*root->find("docs/txt"), "txt"), (std::vector<std::string>{}));
    // "docs/more" and "readme.md" contain an "m"; "Notes.TXT" does not, although its path does.
    EXPECT_EQ(search(*root->find("docs"), "M"),
              (std::vector<std::string>{"docs/more", "docs/txt/readme.md"}));
    // The list already holds the root, so one match, "other.bin", makes two entries.
    std::vector<const Node*> previous{root.get()};
    root->collectMatches("other", previous); // appends
    EXPECT_EQ(previous.size(), 2u);
}

TEST(NodeBuildTest, DeeplyNestedPathDoesNotExhaustTheStack) {
    // Code that calls itself once per level would need 50,000 nested calls here. Building,
    // totalling, finding, searching and releasing all run on this one chain.
    constexpr int depth = 50'000;
    std::string path;
    for (int i = 0; i < depth; ++i)
        path += "d/";
    path += "leaf";
    std::shared_ptr<const Node> root = Node::build({file(path, 5)});
    const Node* leaf = root->find(path);
    ASSERT_TRUE(leaf);
    EXPECT_EQ(leaf->path(), path);
    EXPECT_EQ(root->size(), 5);
    EXPECT_EQ(search(*root, "LEAF").size(), 1u);
    root.reset(); // releases every node without recursing
}

TEST(NodeBuildTest, LargeListing) {
    // The number modulo 100 picks the module and modulo 1000 gives the size, so file107 lies in
    // module7 with 107 bytes. Each packed size is 1, which makes the packed total equal the file
    // count.
    std::vector<ArchiveItem> items;
    constexpr int count = 200'000;
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items.push_back(
            file("project/module" + std::to_string(i % 100) + "/src/file" + std::to_string(i) + ".cpp",
                 i % 1000, 1));
    const auto root = Node::build(items);
    EXPECT_EQ(root->fileCount(), count);
    EXPECT_EQ(root->find("project")->children().size(), 100u);
    EXPECT_EQ(root->find("project/module7/src/file107.cpp")->size(), 107);
    EXPECT_EQ(root->packed(), count);
    // That is 1 + 10 + 100 names. "file11999" is not among them, because 1999 must directly follow
    // "file".
    EXPECT_EQ(search(*root, "FILE1999").size(), 111u); // file1999, file19990…file19999, file199900…
}

// Packed items read back as they were given, their paths cleaned, also when a text is larger than a
// block of text and when blocks fill up.
TEST(PackedItemsTest, ReadsBackEveryFieldInOrder) {
    ArchiveItem link = file("x//link/", 3, std::nullopt, std::nullopt);
    link.symlink = "../target";
    link.isEncrypted = true;
    ArchiveItem emptyLink = file("empty-link", 0, std::nullopt);
    emptyLink.symlink = "";
    // The third path is cleaned already, and the fourth is a single name of 3 MiB (3,145,728
    // characters).
    std::vector<ArchiveItem> items = {folder("/d/", t0), link, emptyLink,
                                      file(std::string(3 << 20, 'n'), 7, 0)};
    // Odd numbers carry a packed size and even ones do not, so neighbouring items differ in
    // whether the value is present and a mix-up between them would show.
    for (int i = 0; i < 100'000; ++i)
        items.push_back(
            file("many/file" + std::to_string(i), i, i % 2 ? std::optional<int64_t>(i) : std::nullopt));

    PackedItems packed;
    for (const ArchiveItem& item : items)
        packed.add(item);
    ASSERT_EQ(packed.size(), items.size());
    size_t index = 0;
    packed.forEach([&](const PackedItems::Item& read) {
        // The increment happens here, so index is one ahead in the checks below: 1 means the first
        // item, "/d/", and 2 means "x//link/".
        const ArchiveItem& given = items[index++];
        std::string cleaned = given.path;
        if (index == 1)
            cleaned = "d";
        if (index == 2)
            cleaned = "x/link";
        EXPECT_EQ(read.path, cleaned);
        EXPECT_EQ(read.size, given.size);
        EXPECT_EQ(read.packed, given.packed);
        EXPECT_EQ(read.modified, given.modified);
        EXPECT_EQ(read.isDirectory, given.isDirectory);
        EXPECT_EQ(read.isEncrypted, given.isEncrypted);
        // Presence is compared separately, because value_or gives "-" both for no link and for a
        // link whose target is "-".
        EXPECT_EQ(read.symlink.has_value(), given.symlink.has_value());
        EXPECT_EQ(read.symlink.value_or("-"), given.symlink.value_or("-"));
    });
    // The checks inside the callback cannot notice items that were not visited; this count does.
    EXPECT_EQ(index, items.size());
}
