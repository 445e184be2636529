/*
 * Checks how ruleHistories turns a set of snapshots into one history per recipe, and where
 * isSignificantGrowth draws its line. The tests place snapshots at offsets from a fixed now, pass
 * them with an engine that holds no rules, and look the result up by recipe id. Growth over 7 and
 * 30 days rests on the step between neighbouring snapshots, so carried-forward sizes and the
 * choice of the first snapshot decide the figures.
 */
#include "timeline/RuleHistories.h"

#include "testing/HistoryBuilders.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>

namespace korvane::rule_histories_test {
namespace {

using namespace korvane::testing;

const TimelineEngine engine(std::vector<ClassificationRule>{});
constexpr double now = start + 30 * day;

RuleMeasurement sized(std::string id, std::int64_t bytes, bool carried = false)
{
    return measurement(std::move(id), StorageCategory::logs, bytes, carried);
}

TEST(RuleHistoriesTest, significantGrowthBounds)
{
    // Growth has to exceed both 50 MB and 1 % of the earlier size. At 4'999'999'999 bytes 1 % is
    // just under 50'000'000, yet a change of exactly 50'000'000 is refused, so the fixed floor
    // decides; at 10'000'000'099 the 1 % takes over. The last row would overflow if the two
    // numbers were added.
    const struct {
        std::int64_t before;
        std::int64_t change;
        bool grew;
    } cases[] = {
        {4'999'999'999, 50'000'001, true},
        {4'999'999'999, 50'000'000, false},
        {0, 50'000'001, true},
        {5 * GB, 50'000'001, true},
        {5 * GB, 50'000'000, false},
        {10'000'000'099, 100'000'001, true},
        {10'000'000'099, 100'000'000, false},
        {20 * GB, -5 * GB, false},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " + " + std::to_string(c.change));
        EXPECT_EQ(isSignificantGrowth(c.before, c.change), c.grew);
    }
}

TEST(RuleHistoriesTest, noSnapshotOrOne)
{
    EXPECT_TRUE(ruleHistories(engine, {}, at(now)).empty());
    // A single snapshot gives a first-seen date but no step to compare, so the other three fields
    // stay empty. A size of 0 or a carried one does not count as seen.
    const std::vector<StorageSnapshot> one{snapshot(
        now - day, 500 * GB, {sized("a", GB), sized("zero", 0), sized("carried", GB, true)})};
    const std::map<std::string, RuleHistory> expected{{"a", {at(now - day), {}, {}, {}}}};
    EXPECT_EQ(ruleHistories(engine, one, at(now)), expected);
}

TEST(RuleHistoriesTest, firstSeenLastGrewAndTheWindows)
{
    // Given newest first; sorted before use.
    const std::vector<StorageSnapshot> snapshots{
        snapshot(now, 500 * GB, {sized("g", GB), sized("late", 2 * GB)}),
        snapshot(now - 1 * day, 500 * GB, {sized("g", 1'300 * MB), sized("late", GB)}),
        snapshot(now - 10 * day, 500 * GB,
                 {sized("g", 1'200 * MB), sized("m", 0), sized("late", GB, true)}),
        snapshot(now - 20 * day, 500 * GB, {sized("g", GB), sized("m", 0)}),
    };
    const auto histories = ruleHistories(engine, snapshots, at(now));
    // m held nothing and is only in the 30-day accumulation: no history.
    ASSERT_EQ(histories.size(), 2u);
    // The 7-day window starts at the snapshot 10 days back: 1'000 - 1'200 = -200 MB. The 30-day
    // window reaches past the oldest one and starts there, at 1 GB, which gives 0.
    const RuleHistory& g = histories.at("g");
    EXPECT_EQ(g.firstSeen, at(now - 20 * day));
    EXPECT_EQ(g.lastGrew, at(now - day)); // the later shrink keeps it
    EXPECT_EQ(g.growth7d, -200 * MB);
    EXPECT_EQ(g.growth30d, 0); // a change of 0 is kept as 0
    const RuleHistory& late = histories.at("late");
    EXPECT_EQ(late.firstSeen, at(now - day)); // carried forward before that
    EXPECT_EQ(late.lastGrew, at(now));
    EXPECT_EQ(late.growth7d, GB);
    EXPECT_EQ(late.growth30d, GB);
}

TEST(RuleHistoriesTest, aShortHistoryGivesEqualWindows)
{
    // Both windows begin before the oldest snapshot, so both fall back to it: 1'400 - 1'000 = 400
    // MB.
    const std::vector<StorageSnapshot> snapshots{
        snapshot(now - 3 * day, 500 * GB, {sized("a", GB)}),
        snapshot(now, 500 * GB, {sized("a", 1'400 * MB)}),
    };
    const RuleHistory a = ruleHistories(engine, snapshots, at(now)).at("a");
    EXPECT_EQ(a.growth7d, 400 * MB);
    EXPECT_EQ(a.growth30d, a.growth7d);
}

} // namespace
} // namespace korvane::rule_histories_test
