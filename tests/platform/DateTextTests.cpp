#include "DateText.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace std::chrono_literals;

TEST(DateTextTest, ShortDateAndTimeInTheUserLocale) {
    setenv("TZ", "UTC", 1);
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Platform::dateText(Date{1'700'000'000s}).toStdString(), "11/14/23 10:13 PM");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Platform::dateText(Date{1'700'000'000s}).toStdString(), "14.11.23 22:13");
    EXPECT_EQ(Platform::dateText(std::nullopt), QString());
}
