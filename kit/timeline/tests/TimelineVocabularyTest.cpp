#include "testing/HistoryBuilders.h"
#include "timeline/CoverageChange.h"
#include "timeline/HeroRow.h"
#include "timeline/HeroSummary.h"
#include "timeline/SnapshotDelta.h"
#include "timeline/TimeRange.h"

#include <gtest/gtest.h>
#include <limits>

namespace korvane::timeline_vocabulary_test {
namespace {

using namespace korvane::testing;

TEST(TimelineVocabularyTest, timeRanges)
{
    struct Case {
        TimeRange range;
        std::string title;
        std::optional<int> days;
        std::optional<double> start;
    };
    const Case cases[] = {
        {TimeRange::week, "7 Days", 7, start - 604'800},
        {TimeRange::month, "30 Days", 30, start - 2'592'000},
        {TimeRange::quarter, "90 Days", 90, start - 7'776'000},
        {TimeRange::all, "All Time", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(title(c.range), c.title);
        EXPECT_EQ(days(c.range), c.days);
        const auto from = startDate(c.range, at(start));
        EXPECT_EQ(from.has_value(), c.start.has_value());
        if (from && c.start) {
            EXPECT_EQ(*from, at(*c.start));
        }
    }
    EXPECT_EQ(allCases<TimeRange>(),
              (std::array<TimeRange, 4>{TimeRange::week, TimeRange::month, TimeRange::quarter,
                                        TimeRange::all}));
    EXPECT_EQ(rawValue(TimeRange::quarter), "quarter");
}

TEST(TimelineVocabularyTest, heroRowShowsTheSignedChangeUnlessGivenAText)
{
    EXPECT_EQ(HeroRow("Movies", 0).shown, "0 KB");
    EXPECT_EQ(HeroRow("Movies", -1'500 * MB).shown, "\u22121.5 GB");
    EXPECT_EQ(HeroRow("Movies", 4'200 * MB).shown, "+4.2 GB");
    EXPECT_EQ(HeroRow("Movies", std::numeric_limits<std::int64_t>::min()).shown,
              "\u22129,223,372 TB");
    EXPECT_EQ(HeroRow("Movies", 5, "about 5 bytes").shown, "about 5 bytes");
}

TEST(TimelineVocabularyTest, summariesCompareEveryField)
{
    const HeroSummary& empty = HeroSummary::empty();
    EXPECT_EQ(&empty, &HeroSummary::empty());
    EXPECT_EQ(empty.state, HeroSummary::State::noHistory);
    EXPECT_EQ(empty.headline, "No scans yet");
    EXPECT_EQ(empty.periodStart, std::nullopt);
    EXPECT_TRUE(empty.rows.empty());
    HeroSummary other = empty;
    other.smallChangeSentence = "Storage use changed only a little.";
    EXPECT_NE(other, empty);
}

TEST(TimelineVocabularyTest, unattributedIsWhatNoRecipeExplains)
{
    SnapshotDelta delta;
    delta.usedDelta = 7 * GB;
    EXPECT_EQ(delta.unattributed(), 7 * GB);
    delta.ruleDeltas = {{"a", 2 * GB}, {"b", -1 * GB}};
    EXPECT_EQ(delta.unattributed(), 6 * GB);
    delta.usedDelta = std::numeric_limits<std::int64_t>::min();
    delta.ruleDeltas = {{"a", std::numeric_limits<std::int64_t>::max()}};
    EXPECT_EQ(delta.unattributed(), std::numeric_limits<std::int64_t>::min()) << "saturates";
    EXPECT_EQ(CoverageChange{}, (CoverageChange{{}, {}}));
}

} // namespace
} // namespace korvane::timeline_vocabulary_test
