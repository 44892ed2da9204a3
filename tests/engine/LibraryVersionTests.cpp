/*
 * Checks that versionLine cuts a details string down to the library's name and version, and that
 * the linked libarchive reports itself in that form.
 */
#include "LibraryVersion.h"

#include <gtest/gtest.h>

using ArchiveEngine::versionLine;

TEST(VersionLineTest, KeepsTheFirstTwoWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"libarchive 3.7.4 zlib/1.2.12 liblzma/5.4.3", "libarchive 3.7.4"},
        {"  libarchive   3.6.2  ", "libarchive 3.6.2"},
        {"libarchive", "libarchive"},
        {"", ""},
        {nullptr, "libarchive"},
    };
    for (const auto& [details, expected] : cases)
        EXPECT_EQ(versionLine(details), expected) << (details ? details : "(null)");
}

TEST(VersionLineTest, TheLinkedLibraryNamesItselfAndItsVersion) {
    const std::string line = ArchiveEngine::libraryVersionLine();
    EXPECT_EQ(line.rfind("libarchive 3.", 0), 0u) << line;
    // "libarchive " fills indexes 0 to 10, so the search starts at the version's first digit.
    EXPECT_EQ(line.find(' ', 11), std::string::npos) << line;
}
