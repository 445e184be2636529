/*
 * Checks which earlier snapshot a period is compared with, and the changes that follow from it.
 * PeriodChanges::make picks the baseline and computes the differences, or returns nullopt when
 * there is nothing earlier to use; DiskMap::forPeriod builds a map on the same choice. The history
 * passed in includes the newest snapshot itself and need not be sorted.
 */
#include "MapTesting.h"

#include <gtest/gtest.h>

namespace korvane::disk_map_period_test {
namespace {

using namespace maptest;

// One recipe and the used total are enough to follow a change, and the id tells which snapshot was
// picked.
StorageSnapshot measured(double seconds, std::int64_t used, std::int64_t cache, std::int64_t id)
{
    return snapshot(seconds, used,
                    {measurement("cache", StorageCategory::applicationCaches, cache)}, id);
}

TEST(DiskMapPeriodTest, aSingleSnapshotHasNothingToCompareWith)
{
    const StorageSnapshot only = measured(start, 500 * GB, 1 * GB, 1);
    // The result must hold for each period, as a snapshot may not serve as its own baseline.
    for (MapPeriod period : allCases<MapPeriod>()) {
        SCOPED_TRACE(rawValue(period));
        EXPECT_EQ(DiskMap::PeriodChanges::make(period, only, std::vector{only}, TimelineEngine(),
                                               only.date),
                  std::nullopt);
        const DiskMap diskMap =
            DiskMap::forPeriod(only, {only}, period, TimelineEngine(), groupTitle, ruleTitle);
        EXPECT_EQ(diskMap.baseline(), std::nullopt);
        // The block id is printed on failure, since the loop gives no other hint of which block
        // claimed a change.
        for (const auto& block : diskMap.topBlocks()) {
            EXPECT_EQ(block.change, MapBlock::Change::noHistory()) << block.id;
        }
    }
}

TEST(DiskMapPeriodTest, sinceLastScanStartsFromTheScanBefore)
{
    // Monday, Tuesday and Wednesday (the newest), stored in no particular order.
    const StorageSnapshot monday = measured(start, 500 * GB, 1 * GB, 1);
    const StorageSnapshot tuesday = measured(start + day, 502 * GB, 2 * GB, 2);
    const StorageSnapshot wednesday = measured(start + 2 * day, 505 * GB, 4 * GB, 3);
    const std::vector history{tuesday, wednesday, monday};
    const auto changes = DiskMap::PeriodChanges::make(MapPeriod::sinceLastScan, wednesday, history,
                                                      TimelineEngine(), wednesday.date);
    ASSERT_TRUE(changes.has_value());
    EXPECT_EQ(changes->base.id, 2);
    // Measured from Tuesday, the cache grew from 2 to 4 GB and the used space from 502 to 505 GB.
    // Monday as the base would give 3 GB and 5 GB.
    EXPECT_EQ(changes->rules, (std::map<std::string, std::int64_t>{{"cache", 2 * GB}}));
    EXPECT_EQ(changes->used, 3 * GB);

    const DiskMap diskMap = DiskMap::forPeriod(wednesday, history, MapPeriod::sinceLastScan,
                                               TimelineEngine(), groupTitle, ruleTitle);
    ASSERT_TRUE(diskMap.baseline().has_value());
    EXPECT_EQ(diskMap.baseline()->id, 2);
}

TEST(DiskMapPeriodTest, thisWeekSumsFromAWeekBeforeNow)
{
    const StorageSnapshot latest = measured(start, 510 * GB, 6 * GB, 9);
    struct Case {
        const char* name;
        std::vector<double> daysBefore;
        double nowAfterLatest; // days
        std::optional<double> baseDaysBefore;
    };
    // The baseline is the latest snapshot at least seven days before now, or the oldest if none is
    // that old. With now two days after the newest, the limit is five days before it, so the
    // snapshot from day 6 qualifies. With now eight days after, the limit lies past the newest and
    // nothing can be compared.
    const Case cases[] = {
        {"the last snapshot at least a week old", {10, 8, 1}, 0, 8},
        {"none that old: the oldest", {3, 1}, 0, 3},
        {"a week before the newest", {10, 6, 1}, 0, 10},
        {"now decides, not the newest snapshot", {10, 6, 1}, 2, 6},
        {"a week before now is after the newest", {10, 8, 1}, 8, std::nullopt},
        {"snapshots dated as the newest are not earlier", {0, 0}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StorageSnapshot> history{latest};
        std::int64_t id = 1;
        for (double days : c.daysBefore) {
            // The earlier snapshots all have the same sizes, so the expected growth of 10 GB used
            // and 5 GB cache holds for whichever one is chosen, and the date alone identifies the
            // baseline.
            history.push_back(measured(start - days * day, 500 * GB, 1 * GB, id++));
        }
        const auto changes =
            DiskMap::PeriodChanges::make(MapPeriod::thisWeek, latest, history, TimelineEngine(),
                                         at(start + c.nowAfterLatest * day));
        // Presence is asserted first because the checks below read both optionals.
        ASSERT_EQ(changes.has_value(), c.baseDaysBefore.has_value());
        if (changes) {
            EXPECT_EQ(changes->base.date, at(start - *c.baseDaysBefore * day));
            EXPECT_EQ(changes->used, 10 * GB);
            EXPECT_EQ(changes->rules, (std::map<std::string, std::int64_t>{{"cache", 5 * GB}}));
        }
    }
}

} // namespace
} // namespace korvane::disk_map_period_test
