/*
 * Checks how two dates become a RelativePeriod and how that period is put into words. Neighbouring
 * calendar days in the given time zone decide between today and yesterday, while longer spans are
 * sorted by their length into weekday, a week ago or a date. The wording tests then cover the
 * built-in English texts and an installed translation. That translation is shared state, so the
 * test that installs it must also remove it.
 */
#include "timeline/RelativePeriod.h"

#include "support/Localized.h"
#include "testing/HistoryBuilders.h"

#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace korvane::relative_period_test {
namespace {

using namespace korvane::testing;
using Kind = RelativePeriod::Kind;

// London has summer time, which gives the days of 23 and 25 hours used below; UTC has none.
const TextLocale london{"en_US", "Europe/London"};
const TextLocale utc{"en_US", "UTC"};

TEST(RelativePeriodTest, calendarDaysOfTheTimeZone)
{
    struct Case {
        const char* name;
        double earlier;
        double later;
        TextLocale calendar;
        Kind kind;
    };
    // Elapsed time alone would give wrong answers: 10 minutes across midnight is yesterday, while
    // 24 h 40 min inside the 25-hour autumn day is still today. The last two rows use the same
    // instants, 23:30 and 00:30 in UTC but 08:30 and 09:30 in Tokyo.
    const Case cases[] = {
        {"00:05 and 23:55 of one summer day", 1'717'974'300, 1'718'060'100, london, Kind::today},
        {"23:55 and 00:05 of the next day", 1'717'973'700, 1'717'974'300, london, Kind::yesterday},
        {"across the spring change, 23 hours", 1'711'841'400, 1'711'924'200, london,
         Kind::yesterday},
        {"the long autumn day, 24 h 40 min", 1'729'984'200, 1'730'073'000, london, Kind::today},
        {"an hour across midnight in UTC", 1'717'975'800, 1'717'979'400, utc, Kind::yesterday},
        {"the same hour in Tokyo", 1'717'975'800, 1'717'979'400, TextLocale{"en_US", "Asia/Tokyo"},
         Kind::today},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RelativePeriod period = relativePeriod(at(c.earlier), at(c.later), c.calendar);
        EXPECT_EQ(period.kind, c.kind);
        // Today and yesterday need no inserted name, so it must stay empty.
        EXPECT_EQ(period.name, "");
    }
}

TEST(RelativePeriodTest, longerSpansByTheirLength)
{
    struct Case {
        const char* name;
        double secondsBefore;
        RelativePeriod expected;
    };
    // "A week ago" runs from 6.5 days to 8 days, both included. Subtracting 6 days 11 hours from
    // Tuesday 22:13 gives Wednesday 11:13. The negative row puts the first date after the second
    // and still gets that date's weekday. A date that is not a number yields a date period with an
    // empty name instead of a failure.
    const Case cases[] = {
        {"6 days 11 hours", 558'000, {Kind::weekday, "Wednesday"}},
        {"6 days 12 hours", 561'600, {Kind::aWeekAgo, ""}},
        {"8 days", 691'200, {Kind::aWeekAgo, ""}},
        {"8 days and a second", 691'201, {Kind::date, "November 6"}},
        {"two days later", -2 * day, {Kind::weekday, "Thursday"}},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), {Kind::date, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(relativePeriod(at(start - c.secondsBefore), at(start), utc), c.expected);
    }
}

TEST(RelativePeriodTest, texts)
{
    struct Case {
        RelativePeriod period;
        std::string description;
        std::string comparedWith;
        std::string drive;
    };
    // The last row uses a name that looks like format placeholders; it must come out unchanged in
    // all three texts.
    const Case cases[] = {
        {{Kind::today, ""},
         "today",
         "earlier today",
         "Not connected \u00b7 last checked earlier today"},
        {{Kind::yesterday, ""},
         "since yesterday",
         "yesterday",
         "Not connected \u00b7 last checked yesterday"},
        {{Kind::weekday, "Monday"},
         "since Monday",
         "Monday",
         "Not connected \u00b7 last checked Monday"},
        {{Kind::aWeekAgo, ""},
         "this week",
         "a week ago",
         "Not connected \u00b7 last checked a week ago"},
        {{Kind::date, "3 October"},
         "since 3 October",
         "3 October",
         "Not connected \u00b7 last checked 3 October"},
        {{Kind::date, "%@ %lld"},
         "since %@ %lld",
         "%@ %lld",
         "Not connected \u00b7 last checked %@ %lld"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(c.period.periodDescription(), c.description);
        EXPECT_EQ(c.period.comparedWith(), c.comparedWith);
        EXPECT_EQ(notConnectedText(c.period), c.drive);
    }
    // The pair holds the description first and the comparison text second. Three days before
    // Tuesday is Saturday.
    EXPECT_EQ(periodTexts(at(start - 3 * day), at(start), TextLocale{"en_GB", "UTC"}),
              (std::pair<std::string, std::string>{"since Saturday", "Saturday"}));
}

TEST(RelativePeriodTest, weekdayAndDateFormsHaveKeysOfTheirOwn)
{
    // German words "since Monday" and "since 3 October" differently.
    const auto catalogue = TextCatalogue::fromJsonText("de", R"({"Localizable": {
        "period.sinceWeekday": "seit %@",
        "period.sinceDate": "seit dem %@",
        "today": "heute"
    }})");
    // Checked before the catalogue is installed, because a failing ASSERT leaves the test at once.
    ASSERT_TRUE(catalogue);
    installTextCatalogue(std::make_shared<const TextCatalogue>(*catalogue));
    const std::string weekday = RelativePeriod{Kind::weekday, "Montag"}.periodDescription();
    const std::string date = RelativePeriod{Kind::date, "3. Oktober"}.periodDescription();
    const std::string today = RelativePeriod{Kind::today, ""}.periodDescription();
    // The texts are collected first and the catalogue is removed before they are compared. An
    // ASSERT between installing and removing could leave German in place for later tests that
    // expect English.
    installTextCatalogue(nullptr);
    EXPECT_EQ(weekday, "seit Montag");
    EXPECT_EQ(date, "seit dem 3. Oktober");
    EXPECT_EQ(today, "heute");
}

} // namespace
} // namespace korvane::relative_period_test
