/*
 * Checks the text for byte counts: units step by 1000, halves round up, KB has no decimals, MB up
 * to one and larger units up to two, with the locale's decimal separator.
 */
#include "ByteCountFormatter.h"
#include "QuickLookTestSupport.h"

#include <gtest/gtest.h>

TEST(ByteCountFormatterTests, WritesFileStyleSizes) {
    const ByteCountFormatter english(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::pair<qint64, QString> cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},
        {3'149'999, "3.1 MB"},
        {3'150'000, "3.2 MB"},
        {1'000'000, "1 MB"},
        {999'950'000, "1 GB"},
        {1'230'000'000, "1.23 GB"},
        {1'005'000'000, "1.01 GB"},
        {1'500'000'000'000, "1.5 TB"},
        {std::numeric_limits<qint64>::max(), "9.22 EB"},
    };
    // Rounding can change the unit: 999'500 would round to 1000 KB, so it becomes 1 MB, while
    // 999'499 stays 999 KB.
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(english.string(bytes), text) << bytes;
}

TEST(ByteCountFormatterTests, WritesNumbersInTheLocale) {
    const ByteCountFormatter german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german.string(3'100'000), "3,1 MB");
    EXPECT_EQ(german.string(1'230'000'000), "1,23 GB");
}
