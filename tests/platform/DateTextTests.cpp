#include "DateText.h"
#include "EngineSetup.h"
#include "Listing.h"
#include "TestSupport.h"

#include <QLocale>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace std::chrono_literals;
using namespace testsupport;
using testing::ElementsAre;

namespace {

// The same moments as a TAR keeps them (universal time) and as a ZIP without extra fields keeps them
// (the wall-clock time of the zone it was made in, here universal time): 2023-11-14 22:13:20 and
// 2023-07-22 04:26:40, one outside and one inside daylight saving time where there is one.
void writeDatedArchives(const fs::path& folder) {
    std::vector<Entry> entries = {Entry::file("winter.txt", "w"), Entry::file("summer.txt", "s")};
    entries[1].mtime = 1690000000;
    writeArchive(folder / "dates.tar", entries, spec("pax"));
    // Python's zipfile writes the DOS date alone, which readers turn into a moment with mktime.
    const std::string script = R"(
import zipfile
with zipfile.ZipFile('dates.zip', 'w') as z:
    z.writestr(zipfile.ZipInfo('winter.txt', (2023, 11, 14, 22, 13, 20)), 'w')
    z.writestr(zipfile.ZipInfo('summer.txt', (2023, 7, 22, 4, 26, 40)), 's')
)";
    const CommandResult made = run("cd " + shellQuoted(folder) + " && python3 -c " + shellQuoted(script));
    ASSERT_EQ(made.exitCode, 0) << made.output;
}

// The dates shown for the entries of `archive`, in archive order.
std::vector<std::string> shownDates(const fs::path& archive) {
    std::vector<std::string> shown;
    for (const ArchiveItem& item : ArchiveEngine::list(archive).items)
        shown.push_back(Platform::dateText(item.modified).toStdString());
    return shown;
}

void setTimeZone(const std::string& value) {
    setenv("TZ", value.c_str(), 1);
    tzset();
}

} // namespace

TEST(DateTextTest, ShortDateAndTimeInTheUserLocale) {
    setTimeZone("UTC");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Platform::dateText(Date{1'700'000'000s}).toStdString(), "11/14/23 10:13 PM");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Platform::dateText(Date{1'700'000'000s}).toStdString(), "14.11.23 22:13");
    EXPECT_EQ(Platform::dateText(std::nullopt), QString());
}

// Start-up names the local zone's file in TZ, so that it is read once: the listing and the display
// must both take that form, and in it see the zone the file holds. A zone with daylight saving time,
// from a file of its own: ZIP dates show as they were stored, TAR dates in that zone.
TEST(DateTextTest, AZoneFileNamedInTheEnvironmentGivesItsLocalTime) {
    const fs::path zone = "/usr/share/zoneinfo/America/New_York";
    if (!hasTool("python3") || !fs::exists(zone))
        GTEST_SKIP() << "python3 or the time zone data missing";
    TempDir dir;
    fs::copy_file(zone, dir / "zone");
    setTimeZone("UTC");
    writeDatedArchives(dir.path());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    setTimeZone(":" + (dir / "zone").string());
    EXPECT_THAT(shownDates(dir / "dates.zip"), ElementsAre("11/14/23 10:13 PM", "7/22/23 4:26 AM"));
    EXPECT_THAT(shownDates(dir / "dates.tar"), ElementsAre("11/14/23 5:13 PM", "7/22/23 12:26 AM"));
}

// Whatever zone the machine is in, reading it once shows every date as before: with TZ unset the C
// library takes /etc/localtime, the very file that start-up names. A TZ the user set is kept.
TEST(DateTextTest, ReadingTheLocalZoneOnceShowsTheSameDates) {
    if (!hasTool("python3"))
        GTEST_SKIP() << "python3 missing";
    TempDir dir;
    setTimeZone("UTC");
    writeDatedArchives(dir.path());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    unsetenv("TZ");
    tzset();
    const std::vector<std::string> zipBefore = shownDates(dir / "dates.zip");
    const std::vector<std::string> tarBefore = shownDates(dir / "dates.tar");
    ArchiveEngine::readLocalTimeZoneOnce();
    tzset();
    EXPECT_STREQ(std::getenv("TZ"), ":/etc/localtime");
    EXPECT_EQ(shownDates(dir / "dates.zip"), zipBefore);
    EXPECT_EQ(shownDates(dir / "dates.tar"), tarBefore);

    setTimeZone("Europe/Paris");
    ArchiveEngine::readLocalTimeZoneOnce();
    EXPECT_STREQ(std::getenv("TZ"), "Europe/Paris");
}
