/*
 * Checks how the files of a multi-part archive are recognised by name and how one file is split
 * into numbered parts. The name tests mostly put small files into a temporary folder and compare
 * the names that come back. The split tests look at the disk as well: the parts, the source and
 * the whole folder listing, so that a leftover part or a lost file shows. Together they hold split
 * to one rule: it returns the complete set and the source is gone, or it throws and the source
 * stays. The last test also checks the order of the flushes that makes this hold across a power
 * cut.
 */
#include "ArchiveError.h"
#include "MultiPart.h"
#include "SaveStepObservers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// Drops the folder and keeps the order, so a test can compare part order without knowing the
// temporary path.
std::vector<std::string> namesOf(const std::vector<fs::path>& paths) {
    std::vector<std::string> names;
    for (const fs::path& path : paths)
        names.push_back(path.filename().string());
    return names;
}

// Sorted because a directory iterator gives no fixed order. Folders and links are listed as well
// as files, so a comparison with the full list catches anything left behind.
std::vector<std::string> folderContents(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Joins the parts in the order given, which must be the split order for the result to equal the
// source.
std::string concatenated(const std::vector<fs::path>& parts) {
    std::string all;
    for (const fs::path& part : parts)
        all += testsupport::readFile(part);
    return all;
}

// An exception of another type is not caught here and fails the test in GoogleTest itself.
ArchiveError::Case archiveErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ArchiveError& error) {
        return error.kind();
    }
    // ADD_FAILURE does not leave the function, so a value must still follow; the test has failed
    // by then whatever the caller compares it with.
    ADD_FAILURE() << "no ArchiveError thrown";
    return ArchiveError::Case::failed;
}

} // namespace

TEST(MultiPartTest, PartsOfEachScheme) {
    // The files that exist, the one name passed in, and the parts expected back in order.
    struct Case {
        std::vector<std::string> present;
        std::string given;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> zip3{"name.zip.001", "name.zip.002", "name.zip.003"};
    // This is the order of the volumes, not of the alphabet: .rar is the first part and .r00 the
    // second, though .r00 would sort before .rar.
    const std::vector<std::string> rar{"name.rar", "name.r00", "name.r01", "name.r02", "name.r03"};
    std::vector<std::string> tenVolumes;
    for (int i = 1; i <= 10; ++i)
        tenVolumes.push_back("v.part" + std::to_string(i) + ".rar");
    // A set is followed from its first part until a name is absent, so .001, .002 and .004 give
    // two parts even when .004 was the name passed in. Without a first part only the given file
    // comes back. The number of digits belongs to the set: name.0002 leaves name.001 out, and
    // name.part01.rar leaves name.part2.rar out.
    const Case cases[] = {
        {zip3, "name.zip.002", zip3},
        {zip3, "name.zip.007", zip3}, // the given number does not matter
        {{"name.zip.002", "name.zip.003"}, "name.zip.002", {"name.zip.002"}},
        {{"name.zip.001", "name.zip.002", "name.zip.004"}, "name.zip.004", {"name.zip.001", "name.zip.002"}},
        {{"name.0001", "name.0002", "name.001"}, "name.0002", {"name.0001", "name.0002"}},
        {{"name.1", "name.2"}, "name.1", {"name.1"}},
        {{"name.part1.rar", "name.part2.rar", "name.part3.rar"},
         "name.part2.rar",
         {"name.part1.rar", "name.part2.rar", "name.part3.rar"}},
        {{"name.part01.rar", "name.part02.rar", "name.part2.rar"},
         "name.part01.rar",
         {"name.part01.rar", "name.part02.rar"}},
        {tenVolumes, "v.part3.rar", tenVolumes}, // a number longer than the width is written in full
        {{"Name.PART1.RAR", "Name.PART2.RAR"}, "Name.PART2.RAR", {"Name.PART1.RAR", "Name.PART2.RAR"}},
        {rar, "name.r03", rar},
        {rar, "name.rar", rar},
        {{"UP.RAR", "UP.R00", "UP.R01"}, "UP.R01", {"UP.RAR", "UP.R00", "UP.R01"}},
        {{"UP.RAR", "UP.R00", "UP.R01"}, "UP.R00", {"UP.RAR", "UP.R00", "UP.R01"}},
        {{"UP.RAR", "UP.R00", "UP.R01"}, "UP.RAR", {"UP.RAR", "UP.R00", "UP.R01"}},
        {{"name.rar", "name.r01"}, "name.rar", {"name.rar"}}, // no .r00: not a set
        {{"name.zip"}, "name.zip", {"name.zip"}},
    };
    for (const Case& c : cases) {
        // A new folder for each case, since the cases reuse names and a file of an earlier one
        // could complete or extend a later set.
        TempDir dir;
        for (const std::string& name : c.present)
            testsupport::writeFile(dir / name, "");
        const auto found = MultiPart::parts(dir / c.given);
        EXPECT_EQ(namesOf(found), c.expected) << c.given;
        EXPECT_EQ(found.front().parent_path(), dir.path()) << c.given;
    }
}

// The part a set lacks first, named as its scheme and the given name's letter case name it.
TEST(MultiPartTest, FirstMissingPartOfEachScheme) {
    struct Case {
        std::vector<std::string> present;
        std::string given;
        std::optional<std::string> expected;
    };
    // A whole set cannot be told by name from one that lacks its end, so .001 and .002 give .003.
    // A lone name.rar gives nothing, but name.r01 shows that a set exists and so its missing
    // name.rar is reported.
    const Case cases[] = {
        {{"name.zip.001", "name.zip.003"}, "name.zip.001", "name.zip.002"},
        {{"name.zip.002", "name.zip.003"}, "name.zip.003", "name.zip.001"},
        {{"name.0001"}, "name.0001", "name.0002"},
        {{"name.zip.001", "name.zip.002"}, "name.zip.001", "name.zip.003"}, // a whole set: the next name
        {{"Name.Part2.rar"}, "Name.Part2.rar", "Name.Part1.rar"},
        {{"name.part01.rar"}, "name.part01.rar", "name.part02.rar"},
        {{"name.r00", "name.r01"}, "name.r01", "name.rar"},
        {{"UP.RAR", "UP.R01"}, "UP.R01", "UP.R00"},
        {{"name.rar", "name.r00", "name.r02"}, "name.r02", "name.r01"},
        {{"name.zip"}, "name.zip", std::nullopt},
        {{"name.rar"}, "name.rar", std::nullopt},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const std::string& name : c.present)
            testsupport::writeFile(dir / name, "");
        const auto missing = MultiPart::firstMissingPart(dir / c.given);
        // Stops the test when only one side has a value, because the comparison below dereferences
        // the expected name too.
        ASSERT_EQ(missing.has_value(), c.expected.has_value()) << c.given;
        if (missing) {
            EXPECT_EQ(missing->filename().string(), *c.expected) << c.given;
            EXPECT_EQ(missing->parent_path(), dir.path()) << c.given;
        }
    }
}

TEST(MultiPartTest, RarExtensionsGrowToThreeDigitsFrom100) {
    TempDir dir;
    std::vector<std::string> expected{"big.rar"};
    // Numbers below 10 are padded to two digits and the rest written as they are: .r00 to .r99,
    // then .r100. With big.rar that makes 102 files.
    for (int i = 0; i <= 100; ++i)
        expected.push_back(i < 10 ? "big.r0" + std::to_string(i) : "big.r" + std::to_string(i));
    for (const std::string& name : expected)
        testsupport::writeFile(dir / name, "");
    // Starting from a two-digit name, the search must still go on past .r99 to .r100.
    EXPECT_EQ(namesOf(MultiPart::parts(dir / "big.r42")), expected);
}

TEST(MultiPartTest, PartAndFirstPartNames) {
    struct Case {
        const char* name;
        bool isPart;
        bool isFirst;
    };
    // The two answers are independent. name.1 counts as a first part but not as a part name, and
    // name.rar as neither, since the name alone does not show whether volumes follow. For
    // dir.001/archive.zip only the last component counts, not the number in the folder's name.
    const Case cases[] = {
        {"name.zip.001", true, true},    {"name.zip.002", true, false},
        {"name.7z.0010", true, false},   {"name.1", false, true},
        {"name.part01.rar", true, true}, {"name.PART001.RAR", true, true},
        {"name.part2.rar", true, false}, {"name.rar", false, false},
        {"NAME.R07", true, false},       {"name.r100", false, false},
        {"archive.zip", false, false},   {"a.partx.rar", false, false},
        {"name.zip.0", false, false},    {"dir.001/archive.zip", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MultiPart::isPartName(c.name), c.isPart) << c.name;
        EXPECT_EQ(MultiPart::isFirstPart(c.name), c.isFirst) << c.name;
    }
}

TEST(MultiPartTest, TotalSizeCountsUnreadableFilesAsZero) {
    TempDir dir;
    testsupport::writeFile(dir / "a", std::string(10, 'a'));
    testsupport::writeFile(dir / "b", std::string(20, 'b'));
    testsupport::writeFile(dir / "c", "");
    fs::create_directory(dir / "folder");
    // 10 + 20 + 0 bytes; the missing path and the folder add nothing and do not make the call
    // throw.
    EXPECT_EQ(MultiPart::totalSize({dir / "a", dir / "b", dir / "c", dir / "missing", dir / "folder"}), 30);
    EXPECT_EQ(MultiPart::totalSize({}), 0);
}

TEST(MultiPartTest, SplitsIntoNumberedPartsAndRemovesTheSource) {
    // A sparse file with marker bytes around the part boundaries and the buffer boundary.
    TempDir dir;
    const fs::path file = dir / "name";
    const int64_t size = 25'000'001;
    // Pairs on both sides of a boundary: 4,194,303 and 4,194,304 around the first 4 MiB, 9,999,999
    // and 10,000,000 around the end of the first part. The others are the first byte of the third
    // part and the last byte of the file. A byte lost, doubled or shifted at one of these places
    // moves a marker.
    const std::vector<int64_t> markers{0,          4'194'303,  4'194'304, 9'999'999,
                                       10'000'000, 20'000'000, 25'000'000};
    {
        std::ofstream out(file, std::ios::binary);
        // Seeking past the end and writing one byte leaves a gap that reads as zeros. The last
        // marker, at offset 25,000,000, gives the file its size of 25,000,001.
        for (size_t i = 0; i < markers.size(); ++i) {
            out.seekp(markers[i]);
            out.put(static_cast<char>('A' + i));
        }
    }
    ASSERT_EQ(static_cast<int64_t>(fs::file_size(file)), size);

    std::vector<std::pair<int64_t, int64_t>> reports;
    const auto parts = MultiPart::split(
        file, 10'000'000, [&](int64_t done, int64_t total) { reports.emplace_back(done, total); });

    EXPECT_EQ(namesOf(parts), (std::vector<std::string>{"name.001", "name.002", "name.003"}));
    EXPECT_FALSE(fs::exists(file));
    const uintmax_t partSizes[] = {10'000'000, 10'000'000, 5'000'001};
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_EQ(fs::file_size(parts[i]), partSizes[i]) << i;
    for (size_t i = 0; i < markers.size(); ++i) {
        // Quotient and remainder give the part and the offset in it: marker 25,000,000 is at
        // offset 5,000,000 of parts[2].
        std::ifstream part(parts[markers[i] / 10'000'000], std::ios::binary);
        part.seekg(markers[i] % 10'000'000);
        EXPECT_EQ(part.get(), 'A' + static_cast<int>(i)) << markers[i];
    }
    // Chunks of at most 4 MiB that never cross a part: 4+4+2 MiB-ish per full part, 4+1 for the last.
    ASSERT_EQ(reports.size(), 8u);
    // The first number runs on over the whole source. The first part is reported at 4,194,304,
    // 8,388,608 and 10,000,000, its third chunk being cut to 1,611,392 bytes; the three parts make
    // 3 + 3 + 2 reports.
    EXPECT_EQ(reports[0], std::make_pair(int64_t{4'194'304}, size));
    EXPECT_EQ(reports[2], std::make_pair(int64_t{10'000'000}, size));
    EXPECT_EQ(reports.back(), std::make_pair(size, size));
}

TEST(MultiPartTest, AThousandPartsGetFourDigits) {
    TempDir dir;
    const fs::path file = dir / "many.zip";
    const std::string data = testsupport::randomBytes(1000);
    testsupport::writeFile(file, data);
    // One byte per part gives 1000 parts. The width is fixed for the whole set, so the first is
    // .0001 and not .001; mixed widths would not be found as one set.
    const auto parts = MultiPart::split(file, 1);
    ASSERT_EQ(parts.size(), 1000u);
    EXPECT_EQ(parts.front().filename(), "many.zip.0001");
    EXPECT_EQ(parts[98].filename(), "many.zip.0099");
    EXPECT_EQ(parts.back().filename(), "many.zip.1000");
    EXPECT_EQ(concatenated(parts), data);
    // Exactly the parts: the source would be the 1001st entry.
    EXPECT_EQ(folderContents(dir.path()).size(), 1000u);
}

TEST(MultiPartTest, AFileThatFitsOnePartIsLeftAlone) {
    TempDir dir;
    const fs::path file = dir / "small.zip";
    testsupport::writeFile(file, "0123456789");
    // 10 is exactly the file's size and still means one part. The source's own path is returned,
    // with no .001 made, so the same file serves all three rounds.
    for (int64_t partSize : {10, 11, 10'000'000}) {
        EXPECT_EQ(MultiPart::split(file, partSize), std::vector<fs::path>{file});
        EXPECT_EQ(testsupport::readFile(file), "0123456789");
        EXPECT_EQ(folderContents(dir.path()), std::vector<std::string>{"small.zip"});
    }
}

// The parts of an earlier split, or the user's own files under part names, are never removed or
// written: the split fails at the first name in use and leaves the source and those files as they were.
TEST(MultiPartTest, FilesAtPartNamesAreNeverRemovedOrWritten) {
    TempDir dir;
    const fs::path file = dir / "s.zip";
    testsupport::writeFile(file, std::string(50, 'o'));
    // Leaves s.zip.001 to s.zip.005 with ten bytes of 'o' each and removes s.zip, which is then
    // written again with other data.
    ASSERT_EQ(MultiPart::split(file, 10).size(), 5u);
    testsupport::writeFile(dir / "mine.zip.002", "the user's own");
    const std::string data = testsupport::randomBytes(30);
    testsupport::writeFile(file, data);
    testsupport::writeFile(dir / "mine.zip", data);
    // s.zip meets a used name at its first part, mine.zip only at its second, so a mine.zip.001
    // must not remain either.
    for (const fs::path& source : {file, dir / "mine.zip"}) {
        try {
            MultiPart::split(source, 10);
            ADD_FAILURE() << "split succeeded over " << source;
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(error.code(), std::errc::file_exists);
        }
        EXPECT_EQ(testsupport::readFile(source), data);
    }
    EXPECT_EQ(folderContents(dir.path()),
              (std::vector<std::string>{"mine.zip", "mine.zip.002", "s.zip", "s.zip.001", "s.zip.002",
                                        "s.zip.003", "s.zip.004", "s.zip.005"}));
    EXPECT_EQ(testsupport::readFile(dir / "mine.zip.002"), "the user's own");
    EXPECT_EQ(testsupport::readFile(dir / "s.zip.003"), std::string(10, 'o'));
}

// The names whose part names are in use: any NAME.NNN (3+ digits), whatever its number.
TEST(MultiPartTest, NumberedSetNamesOfAFolder) {
    TempDir dir;
    for (const char* name : {"data.zip.002", "data.zip.003", "set.7z.0001", "x.001", "short.zip.01",
                             "data.zip", "dot.zip.", "letters.zip.0a1", "v.part1.rar"})
        testsupport::writeFile(dir / name, "x");
    // A folder takes up a part name just as a file does, so it counts too.
    fs::create_directory(dir / "folder.zip.005");
    // data.zip appears once for its two parts, and without a .001. Two digits, no digits or a
    // letter among them do not make a part name.
    EXPECT_EQ(MultiPart::numberedSetNames(dir.path()),
              (std::set<std::string>{"data.zip", "folder.zip", "set.7z", "x"}));
    EXPECT_TRUE(MultiPart::numberedSetNames(dir / "missing").empty());
}

TEST(MultiPartTest, CancellationRemovesThePartsAndKeepsTheSource) {
    TempDir dir;
    const fs::path file = dir / "c.zip";
    const std::string data = testsupport::randomBytes(30);
    testsupport::writeFile(file, data);

    std::stop_source before;
    before.request_stop();
    // The stop is requested before the call, so no part may remain.
    EXPECT_EQ(archiveErrorOf([&] { MultiPart::split(file, 10, {}, before.get_token()); }),
              ArchiveError::Case::cancelled);
    EXPECT_EQ(folderContents(dir.path()), std::vector<std::string>{"c.zip"});

    // Cancelled while the first part is copied: that part is finished, then everything is removed.
    std::stop_source during;
    int64_t copied = 0;
    const auto cancelAtOnce = [&](int64_t done, int64_t) {
        copied = done;
        during.request_stop();
    };
    EXPECT_EQ(archiveErrorOf([&] { MultiPart::split(file, 10, cancelAtOnce, during.get_token()); }),
              ArchiveError::Case::cancelled);
    // The file has 30 bytes; a value of 20 or 30 would mean that copying went on after the stop.
    EXPECT_EQ(copied, 10);
    EXPECT_EQ(folderContents(dir.path()), std::vector<std::string>{"c.zip"});
    EXPECT_EQ(testsupport::readFile(file), data);

    // Cancelled during the last part: the split is complete and stands.
    std::stop_source late;
    const auto cancelAtTheEnd = [&](int64_t done, int64_t total) {
        if (done == total)
            late.request_stop();
    };
    // The stop comes with the report of 30 of 30 bytes, too late to undo anything: the parts are
    // returned and the source is gone.
    EXPECT_EQ(MultiPart::split(file, 10, cancelAtTheEnd, late.get_token()).size(), 3u);
    EXPECT_EQ(folderContents(dir.path()), (std::vector<std::string>{"c.zip.001", "c.zip.002", "c.zip.003"}));
}

TEST(MultiPartTest, AFailurePartWayRemovesThePartsWritten) {
    TempDir dir;
    const fs::path file = dir / "f.zip";
    const std::string data = testsupport::randomBytes(30);
    testsupport::writeFile(file, data);
    fs::create_directories(dir / "f.zip.002" / "inside"); // the second part cannot be created

    try {
        MultiPart::split(file, 10);
        ADD_FAILURE() << "split succeeded";
    } catch (const fs::filesystem_error& error) {
        // A folder at a part name gives this error, where a file or a link gives file_exists.
        EXPECT_EQ(error.code(), std::errc::is_a_directory);
        EXPECT_EQ(error.path1(), dir / "f.zip.002");
    }
    // f.zip.001 must be gone, while the folder that was there before the split stays with its
    // content.
    EXPECT_EQ(folderContents(dir.path()), (std::vector<std::string>{"f.zip", "f.zip.002"}));
    EXPECT_TRUE(fs::exists(dir / "f.zip.002" / "inside"));
    EXPECT_EQ(testsupport::readFile(file), data);

    EXPECT_THROW(MultiPart::split(dir / "missing.zip", 10), fs::filesystem_error);
    // Parts of no bytes could never hold the file, so the size is refused as a bad argument and
    // not as a file system error.
    EXPECT_THROW(MultiPart::split(file, 0), std::invalid_argument);
}

TEST(MultiPartTest, SplitNeverWritesThroughWhatStandsAtAPartName) {
    TempDir dir;
    const fs::path file = dir / "a.zip";
    const std::string data = testsupport::randomBytes(30);
    testsupport::writeFile(file, data);
    testsupport::writeFile(dir / "victim.txt", "keep me");

    // A link at the second part's name is refused; nothing is written through it.
    fs::create_symlink("victim.txt", dir / "a.zip.002");
    try {
        MultiPart::split(file, 10);
        ADD_FAILURE() << "split succeeded";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::errc::file_exists);
        EXPECT_EQ(error.path1(), dir / "a.zip.002");
    }
    EXPECT_EQ(testsupport::readFile(dir / "victim.txt"), "keep me");
    // The link itself must survive as well: removing it to free the name would also destroy
    // something of the user's.
    EXPECT_TRUE(fs::is_symlink(dir / "a.zip.002"));
    EXPECT_EQ(folderContents(dir.path()), (std::vector<std::string>{"a.zip", "a.zip.002", "victim.txt"}));
    EXPECT_EQ(testsupport::readFile(file), data);

    // A regular file there (hard-linked to another) is neither replaced nor written.
    fs::remove(dir / "a.zip.002");
    // Both names share one inode, so a write to the part name would change victim.txt, and
    // replacing the part name would lower the link count to 1.
    fs::create_hard_link(dir / "victim.txt", dir / "a.zip.002");
    EXPECT_THROW(MultiPart::split(file, 10), fs::filesystem_error);
    EXPECT_EQ(testsupport::readFile(dir / "victim.txt"), "keep me");
    EXPECT_EQ(fs::hard_link_count(dir / "victim.txt"), 2u);
    EXPECT_EQ(folderContents(dir.path()), (std::vector<std::string>{"a.zip", "a.zip.002", "victim.txt"}));

    // Once the name is free the same source splits, which shows that the refused attempts left
    // nothing in the way.
    fs::remove(dir / "a.zip.002");
    const auto parts = MultiPart::split(file, 10);
    EXPECT_EQ(concatenated(parts), data);
}

// Every part reaches the disk, and the parts' names with the folder, before the source goes; the folder
// is flushed again once it has gone. A power cut at any moment leaves the source or the whole set.
TEST(MultiPartTest, ThePartsReachTheDiskBeforeTheSourceGoes) {
    TempDir dir;
    const fs::path file = dir / "d.zip";
    testsupport::writeFile(file, testsupport::randomBytes(30));
    // Must exist before the split so that its flushes are recorded; it watches the source's name
    // to tell whether the source was still there at each flush.
    const testsupport::FlushRecorder recorder(file);
    const auto parts = MultiPart::split(file, 10);

    using ArchiveEngine::SaveStep;
    const ino_t folder = testsupport::FlushRecorder::inodeAt(dir.path());
    const std::vector<testsupport::RecordedFlush>& flushes = recorder.flushes();
    size_t next = 0;
    // Searches onward from the last match and steps past the one it finds, so successive calls
    // demand their flushes in that order, with others allowed in between. Once a search runs off
    // the end, the later ones fail too.
    const auto flushedNext = [&](SaveStep step, ino_t flushed, bool sourceThere) {
        while (next < flushes.size() && !(flushes[next].step == step && flushes[next].flushed == flushed &&
                                          (flushes[next].watchedThen != 0) == sourceThere))
            ++next;
        return next++ < flushes.size();
    };
    for (const fs::path& part : parts)
        EXPECT_TRUE(flushedNext(SaveStep::fileFlushed, testsupport::FlushRecorder::inodeAt(part), true)) << part;
    EXPECT_TRUE(flushedNext(SaveStep::folderFlushed, folder, true)) << "the parts' names before the removal";
    // The same folder as in the check above, but the source's name must now be gone, so one folder
    // flush cannot satisfy both checks.
    EXPECT_TRUE(flushedNext(SaveStep::folderFlushed, folder, false)) << "the removal";
}
