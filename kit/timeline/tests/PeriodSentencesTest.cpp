/*
 * Checks the English sentences built from a RelativePeriod: headlines, comparison sentences and
 * the last-checked text. Most checks pass a ready-made period, so they cover wording alone; the
 * last test starts from two dates and so also covers the choice of the period. Names and amounts
 * arrive as finished text and must appear unchanged in the result.
 */
#include "timeline/PeriodSentences.h"

#include "testing/HistoryBuilders.h"

#include <gtest/gtest.h>

namespace korvane::period_sentences_test {
namespace {

using namespace korvane::testing;
using Kind = RelativePeriod::Kind;

// The same period is worded differently by sentence. Today is "today" in a headline but "earlier
// today" in a comparison, and a week ago is "this week" in a headline but "a week ago" elsewhere.
// A row therefore spells out its texts in full instead of joining them from parts.
TEST(PeriodSentencesTest, everySentenceForEveryKindOfPeriod)
{
    struct Case {
        RelativePeriod period;
        const char* noChange;
        const char* same;
        const char* grew;
        const char* fell;
        const char* compared;
        const char* small;
        const char* lastChecked;
    };
    // The name is empty for today, yesterday and a week ago, whose wording is fixed. A weekday or
    // date carries the name to insert.
    const Case cases[] = {
        {{Kind::today, ""},
         "No significant storage changes today",
         "Storage use stayed about the same today",
         "Storage use grew by 4.2 GB today",
         "Storage use fell by 4.2 GB today",
         "Compared with earlier today.",
         "Storage use changed by less than 1 GB compared with earlier today.",
         "Last checked earlier today"},
        {{Kind::yesterday, ""},
         "No significant storage changes since yesterday",
         "Storage use stayed about the same since yesterday",
         "Storage use grew by 4.2 GB since yesterday",
         "Storage use fell by 4.2 GB since yesterday",
         "Compared with yesterday.",
         "Storage use changed by less than 1 GB compared with yesterday.",
         "Last checked yesterday"},
        {{Kind::aWeekAgo, ""},
         "No significant storage changes this week",
         "Storage use stayed about the same this week",
         "Storage use grew by 4.2 GB this week",
         "Storage use fell by 4.2 GB this week",
         "Compared with a week ago.",
         "Storage use changed by less than 1 GB compared with a week ago.",
         "Last checked a week ago"},
        {{Kind::weekday, "Monday"},
         "No significant storage changes since Monday",
         "Storage use stayed about the same since Monday",
         "Storage use grew by 4.2 GB since Monday",
         "Storage use fell by 4.2 GB since Monday",
         "Compared with Monday.",
         "Storage use changed by less than 1 GB compared with Monday.",
         "Last checked Monday"},
        {{Kind::date, "October 3"},
         "No significant storage changes since October 3",
         "Storage use stayed about the same since October 3",
         "Storage use grew by 4.2 GB since October 3",
         "Storage use fell by 4.2 GB since October 3",
         "Compared with October 3.",
         "Storage use changed by less than 1 GB compared with October 3.",
         "Last checked October 3"},
    };
    for (const Case& c : cases) {
        // The no-change headline differs in every row, so it is enough to identify the failing
        // one.
        SCOPED_TRACE(c.noChange);
        EXPECT_EQ(noChangeHeadline(c.period), c.noChange);
        EXPECT_EQ(sameHeadline(c.period), c.same);
        // The flag selects the direction: true is growth, false is a fall. The amount is already
        // formatted and has no sign, so the verb alone tells the direction.
        EXPECT_EQ(changeHeadline(c.period, true, "4.2 GB"), c.grew);
        EXPECT_EQ(changeHeadline(c.period, false, "4.2 GB"), c.fell);
        EXPECT_EQ(comparedWithSentence(c.period), c.compared);
        // Takes no amount: the 1 GB limit is part of the sentence itself.
        EXPECT_EQ(smallChangeSentence(c.period), c.small);
        EXPECT_EQ(lastCheckedText(c.period), c.lastChecked);
    }
}

TEST(PeriodSentencesTest, namesAreInsertedAsTheyAre)
{
    // A placeholder inside an inserted name is not read as a pattern.
    EXPECT_EQ(comparedWithSentence({Kind::weekday, "%@ 100%"}), "Compared with %@ 100%.");
}

// The first date is the check being described and the second is the moment of reading. The time
// zone is fixed to UTC because the result depends on where midnight falls.
TEST(PeriodSentencesTest, lastCheckedFromTwoDates)
{
    const TextLocale utc{"en_US", "UTC"};
    // start is a Tuesday at 22:13 UTC.
    EXPECT_EQ(lastCheckedText(at(start), at(start + 3600), utc), "Last checked earlier today");
    // Two hours later it is 00:13 on Wednesday, so the check counts as yesterday: the calendar day
    // decides, not the hours passed.
    EXPECT_EQ(lastCheckedText(at(start), at(start + 7200), utc), "Last checked yesterday");
    EXPECT_EQ(lastCheckedText(at(start), at(start + 3 * day), utc), "Last checked Tuesday");
    // Seven days back is a Tuesday too, and naming the weekday would be ambiguous, so the week
    // wording takes over.
    EXPECT_EQ(lastCheckedText(at(start), at(start + 7 * day), utc), "Last checked a week ago");
}

} // namespace
} // namespace korvane::period_sentences_test
