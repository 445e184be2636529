#include "timeline/FreeSpaceDrop.h"

#include "testing/HistoryBuilders.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>

namespace korvane::free_space_drop_test {
namespace {

using namespace korvane::testing;
using Cause = FreeSpaceDrop::Cause;

const TimelineEngine engine(std::vector<ClassificationRule>{
    rule("xcode", StorageCategory::developer, {"~/Library/Developer/Xcode/DerivedData"}),
});

// A snapshot with `available` free bytes on a disk of `capacity`.
StorageSnapshot free(double seconds, std::int64_t available, std::int64_t capacity = 200 * GB,
                     std::initializer_list<RuleMeasurement> measurements = {})
{
    StorageSnapshot value = snapshot(seconds, 0, measurements);
    value.volume.totalBytes = capacity;
    value.volume.availableBytes = available;
    value.volume.importantAvailableBytes = available;
    return value;
}

TEST(FreeSpaceDropTest, threshold)
{
    EXPECT_EQ(FreeSpaceDrop::threshold(200 * GB), 10 * GB);
    EXPECT_EQ(FreeSpaceDrop::threshold(500 * GB), 25 * GB);
    EXPECT_EQ(FreeSpaceDrop::threshold(1'000 * GB), 50 * GB);
    EXPECT_EQ(FreeSpaceDrop::threshold(1'000 * GB + 39), 50 * GB + 2)
        << "rounded to the nearest byte";
}

TEST(FreeSpaceDropTest, findsADropWithinTheLastDay)
{
    struct Case {
        const char* name;
        std::vector<StorageSnapshot> snapshots;
        std::optional<std::int64_t> lost;
        double since = 0;
    };
    const Case cases[] = {
        {"no snapshot", {}, std::nullopt},
        {"one snapshot", {free(start, 50 * GB)}, std::nullopt},
        {"exactly the minimum", {free(start, 50 * GB), free(start + day, 40 * GB)}, 10 * GB, start},
        {"just under the minimum",
         {free(start, 50 * GB), free(start + day, 40 * GB + 1)},
         std::nullopt},
        {"free space grew", {free(start, 40 * GB), free(start + day, 50 * GB)}, std::nullopt},
        {"older than a day", {free(start - 1, 50 * GB), free(start + day, 10 * GB)}, std::nullopt},
        {"large disk, under 5 %",
         {free(start, 100 * GB, 500 * GB), free(start + 1, 75 * GB + 1, 500 * GB)},
         std::nullopt},
        {"large disk, 5 %",
         {free(start, 100 * GB, 500 * GB), free(start + 1, 75 * GB, 500 * GB)},
         25 * GB,
         start},
        {"the fullest of the day, oldest of equals",
         {free(start, 30 * GB), free(start + 10, 60 * GB), free(start + 20, 60 * GB),
          free(start + 30, 45 * GB), free(start + 40, 20 * GB)},
         40 * GB,
         start + 10},
        {"in any order", {free(start + day, 40 * GB), free(start, 50 * GB)}, 10 * GB, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto drop = FreeSpaceDrop::explain(c.snapshots, engine);
        EXPECT_EQ(drop.has_value(), c.lost.has_value());
        if (drop && c.lost) {
            EXPECT_EQ(drop->lostBytes, *c.lost);
            EXPECT_EQ(drop->since, at(c.since));
            EXPECT_EQ(drop->at, c.snapshots.back().date > c.snapshots.front().date
                                    ? c.snapshots.back().date
                                    : c.snapshots.front().date);
        }
    }
}

TEST(FreeSpaceDropTest, picksTheLargestCause)
{
    struct Case {
        const char* name;
        std::int64_t recipe;  // growth of the Xcode recipe
        std::int64_t folder;  // growth of Movies beyond it
        std::int64_t swap;    // growth of swap files
        std::int64_t backups; // growth of purgeable space with a new backup snapshot
        std::optional<Cause> cause;
    };
    const Case cases[] = {
        {"a recipe, half of the loss", 10 * GB, 0, 0, 0,
         Cause{"Title of xcode", 10 * GB, false, true}},
        {"a recipe just under the threshold", 999'999'999, 0, 0, 0, std::nullopt},
        {"a recipe at the threshold", 1 * GB, 0, 0, 0,
         Cause{"Title of xcode", 1 * GB, false, false}},
        {"a folder", 2 * GB, 3 * GB, 0, 0, Cause{"Movies", 3 * GB, false, false}},
        {"a recipe and a folder alike", 3 * GB, 3 * GB, 0, 0,
         Cause{"Title of xcode", 3 * GB, false, false}},
        {"swap files", 0, 0, 12 * GB, 0, Cause{"Swap files", 12 * GB, false, true}},
        {"backup snapshots", 0, 0, 0, 15 * GB, Cause{"Backup snapshots", 15 * GB, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageSnapshot base = free(start, 100 * GB, 200 * GB,
                                    {measurement("xcode", StorageCategory::developer, 5 * GB)});
        StorageSnapshot latest =
            free(start + 3'600, 80 * GB, 200 * GB,
                 {measurement("xcode", StorageCategory::developer, 5 * GB + c.recipe)});
        base.folders = folders({{"Movies", 10 * GB}});
        latest.folders = folders({{"Movies", 10 * GB + c.folder}});
        base.system = SystemFacts{};
        latest.system = SystemFacts{};
        base.system->swapBytes = 1 * GB;
        latest.system->swapBytes = 1 * GB + c.swap;
        base.system->localSnapshots = LocalSnapshotInfo{{at(start - day)}, 0, true, false};
        latest.system->localSnapshots =
            LocalSnapshotInfo{{at(start - day), at(start + 60)}, 0, true, false};
        latest.volume.importantAvailableBytes = latest.volume.availableBytes + c.backups;
        const std::vector<StorageSnapshot> snapshots{base, latest};
        const auto drop = FreeSpaceDrop::explain(snapshots, engine);
        ASSERT_TRUE(drop);
        EXPECT_EQ(drop->lostBytes, 20 * GB);
        EXPECT_EQ(drop->cause, c.cause);
    }
}

TEST(FreeSpaceDropTest, purgeableGrowthWithoutANewSnapshotIsNoCause)
{
    StorageSnapshot base = free(start, 100 * GB);
    StorageSnapshot latest = free(start + 60, 80 * GB);
    latest.volume.importantAvailableBytes = 95 * GB;
    base.system = SystemFacts{};
    base.system->localSnapshots =
        LocalSnapshotInfo{{at(start - day), at(start - 2 * day)}, 0, true, false};
    latest.system = base.system;
    latest.system->localSnapshots->timeMachineSnapshotDates = {
        at(start - day)}; // one thinned, none new
    const std::vector<StorageSnapshot> snapshots{base, latest};
    const auto drop = FreeSpaceDrop::explain(snapshots, engine);
    ASSERT_TRUE(drop);
    EXPECT_EQ(drop->cause, std::nullopt) << "a drop nothing explains is still reported";
}

} // namespace
} // namespace korvane::free_space_drop_test
