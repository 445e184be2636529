// How a part's change over a period is told: on one day, mostly on one day,
// or over the period; the 100 MB threshold; the direction and certainty
// words; and the "likely an update" ending that only a growth takes.

#include "model/SystemDataWording.h"

#include <gtest/gtest.h>

namespace korvane::app::system_data_change_sentence_test {
namespace {

namespace sd = SystemDataPresentation;
using Step = SystemDataChanges::Step;

const TextLocale london{"en_GB", "Europe/London"};
// Thursday 17 December 2026, 12:00 London time.
const Date now = Date::fromSecondsSince1970(1'797'508'800);
constexpr std::int64_t GB = 1'000'000'000;

Date daysAgo(double days)
{
    return Date::fromSecondsSince1970(now.secondsSince1970 - days * 86'400);
}

SystemDataChanges::PartChange change(std::int64_t net, std::optional<Step> biggest,
                                     bool isLikely = false)
{
    SystemDataChanges::PartChange value;
    value.netBytes = net;
    value.biggestStep = biggest;
    if (biggest)
        value.steps = {*biggest};
    value.isLikely = isLikely;
    return value;
}

TEST(systemDataChangeSentence, formsByHowMuchOfTheChangeOneDayHolds)
{
    struct Case {
        const char* name;
        SystemDataChanges::PartChange change;
        bool likelyUpdate;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"below the threshold", change(99'999'999, Step{99'999'999, daysAgo(0)}), false,
         std::nullopt},
        {"all of it today", change(4 * GB, Step{4 * GB, daysAgo(0)}), false, "Grew 4 GB today"},
        {"all of it yesterday", change(-2 * GB, Step{-2 * GB, daysAgo(1)}), false,
         "Shrank 2 GB yesterday"},
        {"all of it on a weekday", change(4 * GB, Step{4 * GB, daysAgo(2)}), false,
         "Grew 4 GB on Tuesday"},
        {"all of it on a date", change(4 * GB, Step{4 * GB, daysAgo(9)}), false,
         "Grew 4 GB on 8 December"},
        {"the rest under 100 MB", change(4 * GB + 99'999'999, Step{4 * GB, daysAgo(2)}), false,
         "Grew 4.1 GB on Tuesday"},
        {"most of it on a day", change(6 * GB, Step{3 * GB, daysAgo(1)}), false,
         "Grew 6 GB this week, most of it yesterday"},
        {"less than half on the day", change(6 * GB, Step{2 * GB, daysAgo(2)}), false,
         "Grew 6 GB this week"},
        {"the biggest step went the other way", change(3 * GB, Step{-5 * GB, daysAgo(2)}), false,
         "Grew 3 GB this week"},
        {"no steps", change(3 * GB, std::nullopt), false, "Grew 3 GB this week"},
        {"likely, from purgeable space", change(-3 * GB, Step{-3 * GB, daysAgo(2)}, true), false,
         "Likely shrank 3 GB on Tuesday"},
        {"an update", change(5 * GB, Step{5 * GB, daysAgo(2)}), true,
         "Grew 5 GB on Tuesday, likely an update"},
        {"an update never ends a shrink", change(-5 * GB, Step{-5 * GB, daysAgo(2)}), true,
         "Shrank 5 GB on Tuesday"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sd::changeSentence(&c.change, "this week", now, c.likelyUpdate, london),
                  c.expected)
            << c.name;
    }
    EXPECT_FALSE(sd::changeSentence(nullptr, "this week", now, false, london));
}

TEST(systemDataChangeSentence, theDayOfAChange)
{
    using K = sd::ChangeDay::Kind;
    EXPECT_EQ(sd::changeDay(daysAgo(0.1), now, london), (sd::ChangeDay{K::today, {}}));
    EXPECT_EQ(sd::changeDay(daysAgo(1), now, london), (sd::ChangeDay{K::yesterday, {}}));
    EXPECT_EQ(sd::changeDay(daysAgo(6), now, london), (sd::ChangeDay{K::weekday, "Friday"}));
    EXPECT_EQ(sd::changeDay(daysAgo(7), now, london), (sd::ChangeDay{K::date, "10 December"}));
}

} // namespace
} // namespace korvane::app::system_data_change_sentence_test
