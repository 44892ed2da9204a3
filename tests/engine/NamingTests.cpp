/*
 * Pins down the text rules applied to archive names and sizes: which suffixes count, which base
 * name remains, and how kinds, formats and ratios are worded. Most tests feed a table of inputs to
 * one function and print the failing input. Only the uniqueURL tests depend on files on disk,
 * which they create in a temporary folder of their own.
 */
#include "ArchiveNaming.h"
#include "DisplayText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace fs = std::filesystem;

TEST(SupportedExtensionsTest, ThirtyEightDistinctLowerCaseNames) {
    // The set drops repeats, so a name entered twice in place of another would bring the count
    // below 38.
    const std::set<std::string_view> distinct(supportedExtensions.begin(), supportedExtensions.end());
    EXPECT_EQ(distinct.size(), 38u);
    EXPECT_EQ(supportedExtensions.front(), "zip");
    EXPECT_EQ(supportedExtensions.back(), "zipx");
    for (std::string_view extension : supportedExtensions)
        EXPECT_TRUE(std::all_of(extension.begin(), extension.end(), [](char c) { return !std::isupper(c); }));
}

TEST(IsSupportedArchiveTest, Table) {
    // Case is ignored and numbered parts count, but "archive.tar.zst" fails although it contains
    // ".tar", and a bare "zip" has no suffix at all.
    const std::pair<const char*, bool> cases[] = {
        {"/x/archive.TAR.XZ", true}, {"backup.7z.002", true}, {"files.part3.rar", true},  {"old.r12", true},
        {"book.CBZ", true},          {"a.tar.bz2", true},     {"pkg.nupkg", true},        {"x.Z", true},
        {"notes.txt", false},        {"README", false},       {"archive.tar.zst", false}, {"zip", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(isSupportedArchive(path), expected) << path;
}

TEST(UniqueURLTest, NumbersBeforeTheSuffixKeepingItsCase) {
    testsupport::TempDir dir;
    for (const char* name :
         {"Photos.zip", "Photos 2.zip", "Backup.TAR.GZ", "README", "Data.tar.bz2", "folder.d/x"})
        testsupport::writeFile(dir / name, "x");
    EXPECT_EQ(uniqueURL(dir / "free.zip"), dir / "free.zip");
    // "Photos 2.zip" exists as well, so the number moves on to 3.
    EXPECT_EQ(uniqueURL(dir / "Photos.zip"), dir / "Photos 3.zip");
    // A double suffix moves as one piece: the number goes before ".TAR.GZ", not between its
    // halves.
    EXPECT_EQ(uniqueURL(dir / "Backup.TAR.GZ"), dir / "Backup 2.TAR.GZ");
    EXPECT_EQ(uniqueURL(dir / "README"), dir / "README 2");
    EXPECT_EQ(uniqueURL(dir / "Data.tar.bz2"), dir / "Data 2.tar.bz2");
    EXPECT_EQ(uniqueURL(dir / "folder.d"), dir / "folder 2.d"); // a folder is taken too
}

TEST(UniqueURLTest, DanglingSymbolicLinkCountsAsTaken) {
    testsupport::TempDir dir;
    // The target does not exist, so an existence check that follows links would wrongly report
    // this name as free.
    fs::create_symlink(dir / "missing-target", dir / "link.txt");
    EXPECT_EQ(uniqueURL(dir / "link.txt"), dir / "link 2.txt");
}

TEST(ArchiveBaseNameTest, Table) {
    // A part number goes first, then the archive suffix: "Data.tar.xz.0042" loses ".0042", then
    // ".tar.xz". After a part number, ".part1" stays, so "set.part1.rar.001" gives "set.part1".
    // With nothing left before ".001", the name falls back to "Archive".
    const std::pair<const char*, const char*> cases[] = {
        {"/a/Project.zip", "Project"},
        {"Project.tar.gz", "Project"},
        {"Project.zip.001", "Project"},
        {"Project.part2.rar", "Project"},
        {"x.PART02.RAR", "x"},
        {"Site.TAR.LZMA", "Site"},
        {"Data.tar.xz.0042", "Data"},
        {".tar.gz", ""},
        {"README", "README"},
        {"v1.2.zip", "v1.2"},
        {"disk.12", "disk"},
        {".001", "Archive"},
        {"set.part1.rar.001", "set.part1"},
        {"plain.rar", "plain"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(archiveBaseName(path), expected) << path;
}

TEST(KindDescriptionTest, Table) {
    struct Case {
        const char* name;
        bool isDirectory;
        const char* expected;
    };
    // The directory flag outranks the suffix, only the last suffix counts, and a leading dot
    // starts no suffix. Upper-casing covers "ä" and passes an invalid UTF-8 byte through
    // unchanged.
    const Case cases[] = {
        {"Makefile", false, "Document"},      {"photos.zip", true, "Folder"},
        {"a.tgz", false, "TGZ Archive"},      {"Report.pdf", false, "PDF File"},
        {"x.Zip", false, "ZIP Archive"},      {"a.tar.gz", false, "GZ Archive"},
        {"liste.äpfel", false, "ÄPFEL File"}, {"raw.\xFFz", false, "\xFFZ File"},
        {".profile", false, "Document"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kindDescription(c.name, c.isDirectory), c.expected) << c.name;
}

TEST(FormatDisplayNameTest, UpperCaseJoinedWithPlus) {
    EXPECT_EQ(formatDisplayName("zip", {}), "ZIP");
    EXPECT_EQ(formatDisplayName("tar", {"gzip"}), "TAR + GZIP");
    EXPECT_EQ(formatDisplayName("raw", {"xz"}), "RAW + XZ");
    EXPECT_EQ(formatDisplayName("tar", {"uu", "bzip2"}), "TAR + UU + BZIP2");
}

TEST(RatioTextTest, Table) {
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    // Halves round up: 101 of 200 is 50.5, shown as 51%. A size of zero or less, or no packed
    // size, gives no percentage. The largest packed size times 100 exceeds 64 bits; its last
    // digits show floating-point rounding to 2^63. A tiny negative ratio must print "0%", not
    // "-0%".
    const std::tuple<int64_t, std::optional<int64_t>, const char*> cases[] = {
        {200, 101, "51%"},  {200, 99, "50%"},        {3, 1, "33%"},
        {100, 250, "250%"}, {100, 0, "0%"},          {0, 5, ""},
        {-5, 1, ""},        {100, std::nullopt, ""}, {1, max, "922337203685477580800%"},
        {max, -1, "0%"},
    };
    for (const auto& [size, packed, expected] : cases)
        EXPECT_EQ(ratioText(size, packed), expected) << size << " " << packed.value_or(-999);
}
