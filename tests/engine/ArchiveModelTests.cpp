/*
 * Checks the small building blocks of the engine that need no archive on disk: error values, path
 * and message rules, the progress throttle and the format tables. The rules are pinned by tables
 * of inputs and expected answers, so a change in behaviour shows up as a named row. Time in the
 * throttle test comes from a variable that the test moves by hand, which makes the timing exact
 * and needs no sleeping.
 */
#include "ArchiveError.h"
#include "OutFormat.h"
#include "PathRules.h"
#include "Throttle.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

// Equality covers the payload as well as the kind: two failures match when their texts match, and
// the flag of passwordRequired, which picks between the two messages, also tells two errors apart.
TEST(ArchiveErrorTest, DescriptionsAndEquality) {
    EXPECT_EQ(ArchiveError::passwordRequired(true).errorDescription(), "Incorrect password.");
    EXPECT_EQ(ArchiveError::passwordRequired(false).errorDescription(),
              "This archive is password protected.");
    EXPECT_EQ(ArchiveError::failed("Disk on fire").errorDescription(), "Disk on fire");
    EXPECT_EQ(ArchiveError::cancelled().errorDescription(), "Cancelled.");
    EXPECT_STREQ(ArchiveError::cancelled().what(), "Cancelled.");
    EXPECT_EQ(ArchiveError::failed("x"), ArchiveError::failed("x"));
    EXPECT_NE(ArchiveError::failed("x"), ArchiveError::failed("y"));
    EXPECT_NE(ArchiveError::passwordRequired(true), ArchiveError::passwordRequired(false));
}

TEST(NormalizeTest, Table) {
    // A leading "./" is stripped before a leading slash and not looked for again, hence "././a"
    // gives "a" while "/./x" keeps "./x". Dots further in and ".." stay as they are, so a result
    // can still point to a parent.
    const std::pair<const char*, const char*> cases[] = {
        {"./a/b/", "a/b"},
        {"dir\\file", "dir/file"},
        {"a//b///c", "a/b/c"},
        {"/", ""},
        {".", ""},
        {"./", ""},
        {"/./x", "./x"},
        {"././a", "a"},
        {"//a", "a"},
        {"a/./b", "a/./b"},
        {"../x", "../x"},
        {"", ""},
        {"\\\\server\\x", "server/x"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(ArchiveEngine::normalize(input), expected) << input;
}

TEST(PasswordErrorTest, SubstringRule) {
    EXPECT_TRUE(ArchiveEngine::isPasswordError("Passphrase required for this entry"));
    EXPECT_TRUE(ArchiveEngine::isPasswordError("Incorrect passphrase"));
    EXPECT_TRUE(ArchiveEngine::isPasswordError("Decryption failed"));
    // Counts because "unencrypted" contains "encrypted": the rule looks for pieces of text, not
    // for their meaning.
    EXPECT_TRUE(ArchiveEngine::isPasswordError("file is unencrypted"));
    EXPECT_FALSE(ArchiveEngine::isPasswordError("Truncated input file"));
}

// Encryption that libarchive cannot decrypt at all is an ordinary failure: no password helps.
TEST(PasswordErrorTest, UnsupportedEncryptionIsNoPasswordFailure) {
    // These texts contain "encrypted" too, so the exception for unsupported encryption has to win
    // over the match on that word.
    EXPECT_FALSE(
        ArchiveEngine::isPasswordError("The archive header is encrypted, but currently not supported"));
    EXPECT_FALSE(
        ArchiveEngine::isPasswordError("The file content is encrypted, but currently not supported"));
    EXPECT_FALSE(ArchiveEngine::isPasswordError("Decryption is unsupported due to lack of crypto library"));
}

TEST(ThrottleTest, DeliversAtMostEveryTenthOfASecond) {
    auto now = std::chrono::steady_clock::time_point{} + 1000s;
    std::vector<std::string> delivered;
    // The clock is captured by reference, so each change of `now` is what the throttle sees next.
    Throttle throttle([&](const OpProgress& p) { delivered.push_back(p.label); }, [&] { return now; });

    throttle.tick({0, 10, "first"});
    now += 50ms;
    throttle.tick({1, 10, "too soon"});
    now += 50ms; // exactly 0.1 s after the first delivery: still dropped
    throttle.tick({2, 10, "exactly 0.1"});
    now += 1ms;
    // 101 ms after "first" but 1 ms after the last dropped report: drops do not restart the
    // interval.
    throttle.tick({3, 10, "later"});
    // No time has passed since "later", yet this one arrives: finish ignores the interval, so the
    // closing report is not lost.
    throttle.finish({10, 10, "Done"});
    EXPECT_EQ(delivered, (std::vector<std::string>{"first", "later", "Done"}));
}

TEST(ThrottleTest, WithoutHandlerDoesNothing) {
    // No handler means no progress is wanted, so both calls must return without calling it.
    Throttle throttle(nullptr);
    throttle.tick({});
    throttle.finish({});
}

TEST(OutFormatTest, TableProperties) {
    EXPECT_EQ(fileExtension(OutFormat::tarGz), "tar.gz");
    EXPECT_EQ(label(OutFormat::sevenZip), "7Z");
    EXPECT_EQ(rawValue(OutFormat::tarBz2), "tarBz2");
    EXPECT_EQ(outFormatFromRawValue("xz"), OutFormat::xz);
    EXPECT_EQ(outFormatFromRawValue("rar"), std::nullopt);
    // Running over the whole list holds a newly added format to these rules as well, including the
    // round trip through its raw value.
    for (OutFormat f : allOutFormats) {
        EXPECT_EQ(supportsEncryption(f), f == OutFormat::zip) << rawValue(f);
        EXPECT_EQ(supportsLevel(f), f != OutFormat::tar) << rawValue(f);
        EXPECT_EQ(holdsSingleFile(f), f == OutFormat::gz || f == OutFormat::bz2 || f == OutFormat::xz);
        EXPECT_EQ(outFormatFromRawValue(rawValue(f)), f);
    }
    EXPECT_EQ(static_cast<int>(CompressionLevel::good), 7);
    EXPECT_EQ(rawValue(OverwriteMode::keepBoth), "keepBoth");
    EXPECT_EQ(rawValue(ZipEncryption::zipCrypto), "zipCrypto");
}

// The listing's format names (ArchiveListing::formatName): only ZIP, 7Z and tar (compressed tars are
// "tar" too) are edited in place; the match is exact, so neither letter case nor libarchive's longer
// names count.
TEST(OutFormatTest, OnlyZip7zAndTarListingsAreEditable) {
    const std::pair<std::string_view, bool> rows[] = {
        {"zip", true},      {"7z", true},       {"tar", true},   {"rar", false},
        {"rar5", false},    {"raw", false},     {"ZIP", false},  {"Tar", false},
        {"7zip", false},    {"ISO9660", false}, {"cpio", false}, {"", false},
        {"unknown", false}, {"tar.gz", false},  {"zip ", false}, {"sevenZip", false},
    };
    // The quotes make the empty name and the trailing space of "zip " visible in a failure
    // message.
    for (const auto& [formatName, editable] : rows)
        EXPECT_EQ(isEditableFormat(formatName), editable) << '"' << formatName << '"';
}
