#include "support/DateText.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace korvane::date_text_test {
namespace {

// Tuesday 16 December 2025, 12:00 UTC.
constexpr Date noonOn16December{1765886400};

TEST(DateTextTest, formsFollowTheLocale)
{
    struct Case {
        const char* name;
        std::string locale;
        std::string weekday;
        std::string dayAndMonth;
        std::string medium;
        std::string longDateShortTime;
        std::string mediumDateShortTime;
    };
    const Case cases[] = {
        {"American", "en_US", "Tuesday", "December 16", "Dec 16, 2025",
         "December 16, 2025 at 12:00\u202fPM", "Dec 16, 2025, 12:00\u202fPM"},
        {"British", "en_GB", "Tuesday", "16 December", "16 Dec 2025", "16 December 2025 at 12:00",
         "16 Dec 2025, 12:00"},
        {"German", "de_DE", "Dienstag", "16. Dezember", "16.12.2025", "16. Dezember 2025 um 12:00",
         "16.12.2025, 12:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextLocale locale{c.locale, "UTC"};
        EXPECT_EQ(DateText::weekday(noonOn16December, locale), c.weekday);
        EXPECT_EQ(DateText::dayAndMonth(noonOn16December, locale), c.dayAndMonth);
        EXPECT_EQ(DateText::medium(noonOn16December, locale), c.medium);
        EXPECT_EQ(DateText::longDateShortTime(noonOn16December, locale), c.longDateShortTime);
        EXPECT_EQ(DateText::mediumDateShortTime(noonOn16December, locale), c.mediumDateShortTime);
    }
}

TEST(DateTextTest, weekdayDayAndMonthWithAndWithoutTheYear)
{
    const TextLocale british{"en_GB", "UTC"};
    EXPECT_EQ(DateText::weekdayDayAndMonth(noonOn16December, british, false),
              "Tuesday, 16 December");
    EXPECT_EQ(DateText::weekdayDayAndMonth(noonOn16December, british, true),
              "Tuesday, 16 December 2025");
    EXPECT_EQ(DateText::weekdayDayAndMonth(noonOn16December, {"en_US", "UTC"}, true),
              "Tuesday, December 16, 2025");
    // New Year's Eve, 23:30 in London, is already the next year in Tokyo.
    const Date newYearsEve{1767223800};
    EXPECT_EQ(DateText::year(newYearsEve, {"en_GB", "Europe/London"}), 2025);
    EXPECT_EQ(DateText::year(newYearsEve, {"en_GB", "Asia/Tokyo"}), 2026);
}

TEST(DateTextTest, theCalendarDayIsTheTimeZones)
{
    const Date lateEvening = noonOn16December.addingSeconds(11.5 * 3600); // 23:30 UTC
    EXPECT_EQ(DateText::weekday(lateEvening, {"en_US", "Europe/London"}), "Tuesday");
    EXPECT_EQ(DateText::weekday(lateEvening, {"en_US", "Pacific/Auckland"}), "Wednesday");
    EXPECT_EQ(DateText::dayAndMonth(lateEvening, {"en_US", "Pacific/Auckland"}), "December 17");
    const Date earlyMorning = noonOn16December.addingSeconds(-11.5 * 3600); // 00:30 UTC
    EXPECT_EQ(DateText::medium(earlyMorning, {"en_US", "America/New_York"}), "Dec 15, 2025");
    // An unknown zone behaves as UTC.
    EXPECT_EQ(DateText::medium(earlyMorning, {"en_US", "Nowhere/Special"}), "Dec 16, 2025");
}

TEST(DateTextTest, datesBeforeTheEpochAndNotFinite)
{
    EXPECT_EQ(DateText::medium(Date{-86400}, {"en_US", "UTC"}), "Dec 31, 1969");
    EXPECT_EQ(DateText::medium(Date{std::numeric_limits<double>::quiet_NaN()}, {"en_US", "UTC"}),
              "");
    EXPECT_EQ(DateText::weekday(Date{std::numeric_limits<double>::infinity()}, {"en_US", "UTC"}),
              "");
}

} // namespace
} // namespace korvane::date_text_test
