/*
 * Runs tables of byte counts through the shared formatter and compares the text it gives. The
 * formatter is handed no locale: it has to follow QLocale's process-wide default, which is set
 * before each table is read.
 */
#include "ByteFormatter.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>

namespace {

struct Case {
    int64_t bytes;
    const char* expected;
};

void expectAll(const QLocale& locale, std::initializer_list<Case> cases) {
    QLocale::setDefault(locale);
    for (const Case& c : cases)
        EXPECT_EQ(Platform::byteFormatter().string(c.bytes).toStdString(), c.expected) << c.bytes;
}

} // namespace

TEST(ByteFormatterTest, FileStyleInEnglish) {
    // Units step by 1,000. KB shows no decimals, MB at most one and larger units at most two, with
    // trailing zeros dropped. Halves round away from zero: 1'050'000 gives 1.1 MB and -1'500 gives
    // -2 KB.
    expectAll(QLocale(QLocale::English, QLocale::UnitedStates),
              {
                  {0, "Zero KB"},
                  {1, "1 byte"},
                  {2, "2 bytes"},
                  {999, "999 bytes"},
                  {1'000, "1 KB"},
                  {1'499, "1 KB"},
                  {1'500, "2 KB"},
                  {12'345, "12 KB"},
                  {999'499, "999 KB"},
                  {999'500, "1 MB"}, // rounds to 1,000 KB: the next unit
                  {1'000'000, "1 MB"},
                  {1'049'999, "1 MB"},
                  {1'050'000, "1.1 MB"},
                  {3'140'000, "3.1 MB"},
                  {999'950'000, "1 GB"},
                  {1'000'000'000, "1 GB"},
                  {1'005'000'000, "1.01 GB"},
                  {1'230'000'000, "1.23 GB"},
                  {1'500'000'000, "1.5 GB"},
                  {2'000'000'000'000, "2 TB"},
                  {std::numeric_limits<int64_t>::max(), "9.22 EB"},
                  {-1'500, "-2 KB"},
                  {std::numeric_limits<int64_t>::min(), "-9.22 EB"},
              });
}

TEST(ByteFormatterTest, FollowsTheDefaultLocale) {
    expectAll(QLocale(QLocale::German, QLocale::Germany),
              {{3'140'000, "3,1 MB"}, {1'230'000'000, "1,23 GB"}});
    // The default locale outlives the test, so German would otherwise stay in force for tests that
    // run later in this process.
    QLocale::setDefault(QLocale::c());
}

TEST(ByteFormatterTest, OneSharedFormatter) {
    EXPECT_EQ(&Platform::byteFormatter(), &Platform::byteFormatter());
}
