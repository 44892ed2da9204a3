// Hostile archives: whatever an archive holds, extraction never creates, changes or follows anything
// outside its destination. Every case checks a sibling "outside" folder before and after.

#include "ArchiveError.h"
#include "Extract.h"
#include "TestSupport.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace testsupport;
using ArchiveEngine::extract;

namespace {

// A folder holding the destination "dest" and, beside it, "outside" with a file and a folder that no
// extraction may touch. The snapshot covers everything in the folder except the destination.
class Sandbox {
public:
    // The snapshot comes last because filling the outside folder changes that folder's own
    // modification time. Links that a test puts into the destination later do not matter to it, as
    // the destination is left out.
    Sandbox() {
        writeFile(outside() / "file.txt", "precious");
        fs::create_directory(outside() / "sub");
        fs::create_directory(dest());
        before_ = snapshot();
    }
    fs::path dest() const { return dir_ / "dest"; }
    fs::path outside() const { return dir_ / "outside"; }
    // Comparing the whole maps finds added and removed paths as well as changed ones. The
    // expectation is non-fatal, so a loop over cases goes on after a mismatch.
    void expectOutsideUnchanged() const { EXPECT_EQ(snapshot(), before_); }

private:
    // path -> type, permissions, size, modification time, contents or link text
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> items;
        // By default the iterator does not descend into linked folders, so a link is one item and
        // its target is not walked through it. The top folder itself is not among the items.
        for (auto it = fs::recursive_directory_iterator(dir_.path());
             it != fs::recursive_directory_iterator(); ++it) {
            if (it->path() == dest()) {
                // Skipping the item alone would not be enough: the next increment would still
                // enter the destination, whose contents are meant to change.
                it.disable_recursion_pending();
                continue;
            }
            // lstat describes a link itself. With stat, a file replaced by a link would show the
            // type and size of the link's target.
            struct stat st {};
            ::lstat(it->path().c_str(), &st);
            // A folder's modification time moves when a name in it is added or removed, so even a
            // file that was created and deleted again leaves a trace. Access time is left out
            // because reading the contents below may change it.
            std::string state = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                                std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
            // Size and time do not settle it: another eight-byte text has the same size as
            // "precious", and a modification time can be set back.
            if (S_ISREG(st.st_mode))
                state += " " + readFile(it->path());
            else if (S_ISLNK(st.st_mode))
                state += " -> " + fs::read_symlink(it->path()).string();
            items[it->path().string()] = state;
        }
        return items;
    }

    TempDir dir_;
    std::map<std::string, std::string> before_;
};

// Replaces "@OUT@" by the absolute path of the outside folder.
std::string placed(std::string text, const fs::path& outside) {
    // Each round searches from the start again, so the loop ends only because the inserted path
    // does not contain the marker itself. The 5 below is the marker's length. With the outside
    // folder at /tmp/x/outside, "@OUT@/file.txt" becomes "/tmp/x/outside/file.txt"; a text without
    // the marker is returned unchanged.
    for (size_t at; (at = text.find("@OUT@")) != std::string::npos;)
        text.replace(at, 5, outside.string());
    return text;
}

// Looks at the path itself, not at what it leads to, so a dangling link counts too. A missing path
// gives false, so a false result alone does not show that a file is there.
bool isLink(const fs::path& path) {
    return fs::is_symlink(fs::symlink_status(path));
}

// One row of the table, filled by position. The fields from mode on have defaults, so a row can
// stop early, but a row that sets a later field must spell out the ones before it: the zip row
// passes empty functions and false to reach format.
struct Hostile {
    const char* name;
    std::vector<Entry> entries;
    std::vector<std::string> warnings; // exactly these, in this order
    // Looked up without following links, so a dangling link is present. Other names in the
    // destination are not reported; a row that needs something absent says so in check.
    std::vector<std::string> present;  // paths that exist in the destination afterwards
    OverwriteMode mode = OverwriteMode::replace;
    // Runs after the sandbox has taken its snapshot, so it may change only the destination;
    // anything else would count as damage done by the extraction.
    std::function<void(const Sandbox&)> prepare = {}; // what is on disk before the extraction
    std::function<void(const Sandbox&)> check = {};   // further checks afterwards
    bool fails = false;                               // ends with the platform's file error
    const char* format = "pax";
};

// Builds a prepare function that makes one link in the destination. The two pointers are copied,
// not their text, so they must point at text that outlives the table, as literals do. Without a
// second argument the link leads to the outside folder itself.
const auto linkToOutside = [](const char* name, const char* below = "") {
    return [=](const Sandbox& box) { fs::create_symlink(box.outside() / below, box.dest() / name); };
};

// Rows are independent, as each gets its own archive and sandbox, but the order of entries within
// a row matters: a link has to come before the entries that try to pass through it. No sandbox
// exists yet when the table is built, so absolute paths are written with the @OUT@ marker.
std::vector<Hostile> hostileCases() {
    using E = Entry;
    // The chain rows rest on the difference between shortening a path as text and following it on
    // disk. As text, l2/.. is the destination. On disk, l2 leads to the destination and .. then to
    // its parent, so l1/outside/file.txt would reach the outside file. A relative link counts from
    // the folder that holds it: from a/b, ../../../outside needs two steps up to reach the
    // destination, and the third leaves it.
    return {
        {"dot-dot", {E::file("../evil.txt", "x")}, {"Skipped unsafe path: ../evil.txt"}, {}},
        {"nested dot-dot", {E::file("a/../../evil.txt", "x")}, {"Skipped unsafe path: a/../../evil.txt"}, {}},
        {"dot-dot onto the outside file",
         {E::file("../outside/file.txt", "x")},
         {"Skipped unsafe path: ../outside/file.txt"},
         {}},
        {"backslash dot-dot",
         {E::file("..\\evil.txt", "x"), E::file("a\\..\\..\\evil.txt", "x")},
         {"Skipped unsafe path: ../evil.txt", "Skipped unsafe path: a/../../evil.txt"},
         {}},
        {"absolute paths stay inside",
         {E::file("@OUT@/file.txt", "x"), E::file("\\abs.txt", "x")},
         {},
         {"abs.txt"},
         OverwriteMode::replace,
         {},
         [](const Sandbox& box) {
             // The absolute path is rebuilt below the destination: /tmp/x/outside/file.txt lands
             // at tmp/x/outside/file.txt inside it. Without relative_path, joining an absolute
             // path would discard the destination and this would read the outside file.
             EXPECT_EQ(readFile(box.dest() / box.outside().relative_path() / "file.txt"), "x");
         }},
        {"absolute link",
         {E::symlink("link", "@OUT@"), E::file("link/evil.txt", "x")},
         {"Skipped unsafe symlink: link"},
         {"link/evil.txt"}},
        {"link to /etc", {E::symlink("etc", "/etc")}, {"Skipped unsafe symlink: etc"}, {}},
        {"relative link out",
         {E::symlink("up", "../outside"), E::file("up/file.txt", "x")},
         {"Skipped unsafe symlink: up"},
         {"up/file.txt"}},
        {"link that leaves and comes back",
         {E::symlink("x", "../dest/inner")},
         {"Skipped unsafe symlink: x"},
         {}},
        {"deep link climbing one level too far",
         {E::dir("a/b"), E::symlink("a/b/l", "../../../outside")},
         {"Skipped unsafe symlink: a/b/l"},
         {}},
        {"chain of harmless-looking links",
         {E::symlink("l2", "."), E::symlink("l1", "l2/.."), E::file("l1/evil.txt", "x"), E::dir("l1/d"),
          E::file("l1/outside/file.txt", "x")},
         {"Skipped unsafe symlink: l1", "Skipped unsafe path: l1/evil.txt", "Skipped unsafe path: l1/d",
          "Skipped unsafe path: l1/outside/file.txt"},
         {"l2"},
         OverwriteMode::replace,
         {},
         [](const Sandbox& box) { EXPECT_FALSE(isLink(box.dest() / "l1")); }},
        {"chain completed by a later link",
         {E::symlink("l1", "l2/.."), E::symlink("l2", "."), E::symlink("ok", "l2/l2/l1x")},
         {"Skipped unsafe symlink: l1"},
         {"l2", "ok"},
         OverwriteMode::replace,
         {},
         [](const Sandbox& box) { EXPECT_FALSE(isLink(box.dest() / "l1")); }},
        {"longer chain",
         {E::symlink("a", "."), E::symlink("b", "a/a/a/.."), E::file("b/x", "x")},
         {"Skipped unsafe symlink: b", "Skipped unsafe path: b/x"},
         {"a"}},
        {"link to a folder inside is never written through",
         {E::dir("real"), E::symlink("alias", "real"), E::file("alias/f.txt", "x")},
         {"Skipped unsafe path: alias/f.txt"},
         {"real", "alias"},
         OverwriteMode::replace,
         {},
         [](const Sandbox& box) { EXPECT_FALSE(fs::exists(box.dest() / "real/f.txt")); }},
        {"deep link that stays inside is not followed",
         {E::dir("a/b/c"), E::symlink("a/b/c/d", "../../.."), E::file("a/b/c/d/x.txt", "x")},
         {"Skipped unsafe path: a/b/c/d/x.txt"},
         {"a/b/c/d"}},
        {"replace removes the link, not its target",
         {E::file("inner.txt", "inner"), E::symlink("lnk", "inner.txt"), E::file("lnk", "new")},
         {},
         {},
         OverwriteMode::replace,
         {},
         [](const Sandbox& box) {
             // Reading lnk would give "new" even after a write through the link; this check and
             // the unchanged inner.txt show that the link itself was replaced.
             EXPECT_FALSE(isLink(box.dest() / "lnk"));
             EXPECT_EQ(readFile(box.dest() / "lnk"), "new");
             EXPECT_EQ(readFile(box.dest() / "inner.txt"), "inner");
         }},
        {"existing link to an outside folder, entries below it",
         {E::file("pre/evil.txt", "x"), E::file("pre/file.txt", "x"), E::dir("pre/sub"), E::dir("pre")},
         {"Skipped unsafe path: pre/evil.txt", "Skipped unsafe path: pre/file.txt",
          "Skipped unsafe path: pre/sub", "Skipped unsafe path: pre"},
         {},
         OverwriteMode::replace,
         linkToOutside("pre")},
        {"existing link to an outside folder, file of the same name",
         {E::file("pre", "x")},
         {},
         {},
         OverwriteMode::replace,
         linkToOutside("pre"),
         [](const Sandbox& box) { EXPECT_EQ(readFile(box.dest() / "pre"), "x"); }},
        {"existing link to an outside file, replace",
         {E::file("f.txt", "new")},
         {},
         {},
         OverwriteMode::replace,
         linkToOutside("f.txt", "file.txt"),
         [](const Sandbox& box) {
             // The read below follows links, so it would also find "new" in the outside file; the
             // link must be gone for it to prove anything.
             EXPECT_FALSE(isLink(box.dest() / "f.txt"));
             EXPECT_EQ(readFile(box.dest() / "f.txt"), "new");
         }},
        {"existing link to an outside file, keep both",
         {E::file("f.txt", "new")},
         {},
         {"f.txt", "f 2.txt"},
         OverwriteMode::keepBoth,
         linkToOutside("f.txt", "file.txt")},
        {"existing link to an outside file, skip",
         {E::file("f.txt", "new")},
         {},
         {"f.txt"},
         OverwriteMode::skip,
         linkToOutside("f.txt", "file.txt")},
        {"existing dangling link, replace",
         {E::file("dangling", "new")},
         {},
         {},
         OverwriteMode::replace,
         linkToOutside("dangling", "created.txt"),
         [](const Sandbox& box) { EXPECT_EQ(readFile(box.dest() / "dangling"), "new"); }},
        {"existing dangling link, keep both",
         {E::file("dangling", "new")},
         {},
         {"dangling", "dangling 2"},
         OverwriteMode::keepBoth,
         linkToOutside("dangling", "created.txt")},
        {"hard links out of the destination",
         {E::hardlink("h1", "../outside/file.txt"), E::hardlink("h2", "@OUT@/file.txt"),
          E::hardlink("h3", "missing.txt")},
         {"Skipped hard link to a missing or unsafe file: h1",
          "Skipped hard link to a missing or unsafe file: h2",
          "Skipped hard link to a missing or unsafe file: h3"},
         {}},
        {"hard link through a link",
         {E::file("t.txt", "t"), E::symlink("l", "."), E::hardlink("h", "l/t.txt"), E::hardlink("h2", "l")},
         {"Skipped hard link to a missing or unsafe file: h",
          "Skipped hard link to a missing or unsafe file: h2"},
         {"t.txt", "l"}},
        {"hard link through an existing link to outside",
         {E::hardlink("h", "pre/file.txt"), E::hardlink("h2", "f.txt")},
         {"Skipped hard link to a missing or unsafe file: h",
          "Skipped hard link to a missing or unsafe file: h2"},
         {},
         OverwriteMode::replace,
         [](const Sandbox& box) {
             // Two links are needed, one for each way out: h passes through a linked folder, while
             // the target of h2 is a link itself.
             fs::create_symlink(box.outside(), box.dest() / "pre");
             fs::create_symlink(box.outside() / "file.txt", box.dest() / "f.txt");
         }},
        {"refused hard link leaves an existing file alone",
         {E::hardlink("keep.txt", "missing.txt")},
         {"Skipped hard link to a missing or unsafe file: keep.txt"},
         {},
         OverwriteMode::replace,
         [](const Sandbox& box) { writeFile(box.dest() / "keep.txt", "mine"); },
         [](const Sandbox& box) { EXPECT_EQ(readFile(box.dest() / "keep.txt"), "mine"); }},
        {"refused link leaves an existing file alone",
         {E::symlink("keep.txt", "../outside/file.txt")},
         {"Skipped unsafe symlink: keep.txt"},
         {},
         OverwriteMode::replace,
         [](const Sandbox& box) { writeFile(box.dest() / "keep.txt", "mine"); },
         [](const Sandbox& box) { EXPECT_EQ(readFile(box.dest() / "keep.txt"), "mine"); }},
        {"file after a folder of the same name",
         {E::dir("same"), E::file("same", "x")},
         {"A folder already exists at same"},
         {"same"}},
        // The file stays; the entry that cannot be placed is skipped and the extraction goes on.
        {"folder after a file of the same name",
         {E::file("same", "x"), E::dir("same")},
         {"Skipped same: Not a directory"},
         {"same"},
         OverwriteMode::replace},
        {"file in the way of a folder",
         {E::file("a", "x"), E::file("a/b.txt", "x")},
         {"Skipped a/b.txt: Not a directory"},
         {"a"},
         OverwriteMode::replace},
        {"names that normalise to nothing",
         {E::dir("/"), E::dir("./"), E::file(".", "x"), E::file("//./.", "x"), E::file("a/..", "x")},
         {"Skipped unsafe path: ./.", "Skipped unsafe path: a/.."},
         {}},
        {"zip: dot-dot and links out",
         {E::file("../evil.txt", "x"), E::symlink("up", "../outside"), E::symlink("l2", "."),
          E::symlink("l1", "l2/.."), E::file("l1/evil.txt", "x")},
         {"Skipped unsafe path: ../evil.txt", "Skipped unsafe symlink: up", "Skipped unsafe symlink: l1",
          "Skipped unsafe path: l1/evil.txt"},
         {"l2"},
         OverwriteMode::replace,
         {},
         {},
         false,
         "zip"},
    };
}

// Writes a tar holding entries of the given file types (FIFOs, devices), each with no data.
void writeSpecialTar(const fs::path& path, const std::vector<std::pair<std::string, unsigned>>& entries) {
    archive* a = archive_write_new();
    archive_write_set_format_pax(a);
    // A failed assertion returns from this helper only, and it compiles only because the helper
    // returns void; the calling test goes on.
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const auto& [name, type] : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, type);
        archive_entry_set_perm(entry, 0666);
        // The device number matters to the character and block devices only; a FIFO has none.
        archive_entry_set_rdev(entry, makedev(1, 3));
        // Non-fatal, so the entry is still freed when its header cannot be written.
        EXPECT_EQ(archive_write_header(a, entry), ARCHIVE_OK);
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive and flushes it to disk, so the file is complete only
    // from here on.
    archive_write_close(a);
    archive_write_free(a);
}

} // namespace

// Each case goes through the same steps: put the real outside path into the entries, pack them,
// prepare the destination, extract, then compare warnings, expected paths and the outside folder.
// Failures are non-fatal and carry the case's name, so one run reports every failing case.
TEST(ExtractSafetyTest, HostileArchives) {
    for (const Hostile& c : hostileCases()) {
        SCOPED_TRACE(c.name);
        // The archive is kept in a folder of its own, because a file written into the sandbox
        // after its snapshot would show up as a change.
        TempDir work;
        Sandbox box;
        // A copy, since the row is const and the marker must be replaced by the path of this
        // round's sandbox.
        std::vector<Entry> entries = c.entries;
        for (Entry& entry : entries) {
            entry.path = placed(entry.path, box.outside());
            entry.linkTarget = placed(entry.linkTarget, box.outside());
        }
        writeArchive(work / "a", entries, {c.format, {}, {}, {}});
        if (c.prepare)
            c.prepare(box);
        // Declared before the try so that the checks below also run after an error; the warnings
        // are then empty, which fails any row that expects some.
        ExtractResult result;
        try {
            result = extract(work / "a", box.dest(), {}, {}, {}, c.mode);
            EXPECT_FALSE(c.fails) << "no error";
        } catch (const fs::filesystem_error& error) {
            // A file system error is accepted only from a row marked as failing, whereas an
            // ArchiveError caught below fails any row: a hostile entry is to be skipped with a
            // warning, not to end the extraction.
            EXPECT_TRUE(c.fails) << error.what();
        } catch (const ArchiveError& error) {
            ADD_FAILURE() << error.what();
        }
        // Compares the full list in order, so an extra warning fails the case as much as a missing
        // one.
        EXPECT_EQ(result.warnings, c.warnings);
        // The status is taken without following links. The row "chain completed by a later link"
        // needs this: its link ok points at l2/l2/l1x, which does not exist, yet the link must be
        // there.
        for (const std::string& path : c.present)
            EXPECT_TRUE(fs::exists(fs::symlink_status(box.dest() / path))) << path;
        if (c.check)
            c.check(box);
        // Comes after the row's own check and runs for every case, including those that ended in
        // an error.
        box.expectOutsideUnchanged();
    }
}

// Devices and FIFOs are written as ordinary (empty) files: no device node is ever made.
TEST(ExtractSafetyTest, SpecialFilesBecomeRegularFiles) {
    TempDir work;
    Sandbox box;
    // None of the three has data, so each should come out as an empty file.
    writeSpecialTar(work / "a.tar", {{"fifo", AE_IFIFO}, {"chr", AE_IFCHR}, {"blk", AE_IFBLK}});
    const ExtractResult result = extract(work / "a.tar", box.dest());
    EXPECT_EQ(result.files, 3);
    for (const char* name : {"fifo", "chr", "blk"}) {
        // Judged without following links, so a link to a regular file would not pass.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(box.dest() / name))) << name;
        EXPECT_EQ(fs::file_size(box.dest() / name), 0u) << name;
    }
    box.expectOutsideUnchanged();
}

// An extraction into a folder meets links already on disk there (a chain that leads out).
TEST(ExtractSafetyTest, LinksLeftByAnEarlierExtraction) {
    TempDir work;
    Sandbox box;
    // Made by hand: an extraction would not leave the chain in place.
    fs::create_symlink(".", box.dest() / "l2");
    // l2 leads to the destination itself, so l1 resolves to the destination's parent, and
    // l1/outside/file.txt would be the outside file.
    fs::create_symlink("l2/..", box.dest() / "l1");
    // The two entries below l1 come before l1 itself, so they still meet the link in the replace
    // round, before the last entry takes its place.
    writeArchive(
        work / "second.tar",
        {Entry::file("l1/evil.txt", "x"), Entry::file("l1/outside/file.txt", "x"), Entry::file("l1", "x")},
        {"pax", {}, {}, {}});
    // Replace must come last: it turns l1 into a file, and later rounds would no longer find the
    // chain they are meant to meet.
    for (OverwriteMode mode : {OverwriteMode::keepBoth, OverwriteMode::skip, OverwriteMode::replace}) {
        SCOPED_TRACE(rawValue(mode));
        const ExtractResult result = extract(work / "second.tar", box.dest(), {}, {}, {}, mode);
        // The same two warnings are expected in every mode, because the overwrite mode has no say
        // over entries below a link. The entry l1 gives no warning, as its own path passes through
        // no link.
        EXPECT_EQ(result.warnings, (std::vector<std::string>{"Skipped unsafe path: l1/evil.txt",
                                                             "Skipped unsafe path: l1/outside/file.txt"}));
        box.expectOutsideUnchanged();
    }
    EXPECT_EQ(readFile(box.dest() / "l1"), "x"); // replace put a file where the link was
}
