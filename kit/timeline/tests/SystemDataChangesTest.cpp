/*
 * Checks how System Data's changes over a period are worked out from a list of snapshots.
 * `SystemDataChanges::make` compares neighbouring snapshots and records a step per part, while the
 * total and the remainder use only snapshots with a usable total. `counted()` sets everything
 * outside System Data to 0, so a test can read the total straight from the used space, less any
 * recipe counted apart. The last test turns to `SystemDataBreakdown::series`, which gives sizes at
 * each date instead of differences.
 */
#include "timeline/SystemDataChanges.h"

#include "testing/HistoryBuilders.h"
#include "timeline/SystemDataPoint.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>

namespace korvane::system_data_changes_test {
namespace {

using namespace korvane::testing;
using PartID = SystemDataBreakdown::PartID;
using Step = SystemDataChanges::Step;

// No rules are needed, since the measurements bring their own categories and no folder sizes are
// set that they could overlap with.
const TimelineEngine engine(std::vector<ClassificationRule>{});

// A snapshot whose System Data total is its used space: facts and folder
// sizes are there, everything outside System Data is 0.
StorageSnapshot counted(double seconds, std::int64_t used,
                        std::initializer_list<RuleMeasurement> measurements,
                        std::int64_t purgeable = 0)
{
    StorageSnapshot value = snapshot(seconds, used, measurements);
    // The gap between the two available figures is what the tests below use as the space of local
    // snapshots. With the default of 0 there is none to explain.
    value.volume.importantAvailableBytes = value.volume.availableBytes + purgeable;
    value.folders = FolderSizes{};
    SystemFacts facts;
    // Zero is a known size, unlike an empty optional. Leaving any of these three unset would take
    // away the total.
    facts.appsBytes = 0;
    facts.trashBytes = 0;
    facts.macOSBytes = 0;
    // Present but without dates, so that tests can add backup dates through the pointer without
    // creating the listing first.
    facts.localSnapshots = LocalSnapshotInfo{};
    value.system = facts;
    return value;
}

// The two Spotlight steps are equally large, 3 and -3, so the first stays the biggest while the
// net change is 0. A change of 0 makes an entry but no step.
TEST(SystemDataChangesTest, recordKeepsTheFirstOfTheLargestSteps)
{
    SystemDataChanges changes;
    changes.record(PartID::spotlight, 3, at(start), false);
    changes.record(PartID::spotlight, -3, at(start + day), true);
    changes.record(PartID::swapAndSleep, 0, at(start), false);
    const auto* spotlight = changes.change(PartID::spotlight);
    ASSERT_NE(spotlight, nullptr);
    EXPECT_EQ(spotlight->netBytes, 0);
    EXPECT_EQ(spotlight->steps, (std::vector<Step>{{3, at(start)}, {-3, at(start + day)}}));
    EXPECT_EQ(spotlight->biggestStep, (Step{3, at(start)}));
    EXPECT_FALSE(spotlight->isLikely) << "an entry keeps the flag it was created with";
    const auto* swap = changes.change(PartID::swapAndSleep);
    ASSERT_NE(swap, nullptr);
    EXPECT_TRUE(swap->steps.empty());
    EXPECT_FALSE(swap->biggestStep);
    EXPECT_EQ(changes.change(PartID::appData), nullptr);
}

// One snapshot has nothing to be compared with, but it still fixes where the period starts:
// `since` is its date, not the later one asked for.
TEST(SystemDataChangesTest, withoutTwoSnapshotsThereIsNoChange)
{
    EXPECT_EQ(SystemDataChanges::make({}, at(start), engine), SystemDataChanges{});
    const std::vector<StorageSnapshot> one{counted(start, 100 * GB, {})};
    const SystemDataChanges changes = SystemDataChanges::make(one, at(start + day), engine);
    EXPECT_TRUE(changes.parts.empty());
    EXPECT_FALSE(changes.totalBytes);
    EXPECT_EQ(changes.namedBytes, 0);
    EXPECT_EQ(changes.since, at(start));
}

TEST(SystemDataChangesTest, recipeChangesAddUpPerPart)
{
    const std::vector<StorageSnapshot> snapshots{
        counted(start + 2 * day, 102 * GB,
                {measurement("logs", StorageCategory::logs, 4 * GB),
                 measurement("temp", StorageCategory::temporaryFiles, 500 * MB),
                 measurement("updates", StorageCategory::softwareUpdates, 1 * GB),
                 measurement("ai", StorageCategory::appleIntelligence, 9 * GB)}),
        counted(start + day, 100 * GB,
                {measurement("logs", StorageCategory::logs, 2 * GB),
                 measurement("temp", StorageCategory::temporaryFiles, 1 * GB),
                 measurement("updates", StorageCategory::softwareUpdates, 1 * GB),
                 measurement("ai", StorageCategory::appleIntelligence, 1 * GB)}),
    };
    // Given newest first and a start before both: the period starts at the oldest.
    const SystemDataChanges changes = SystemDataChanges::make(snapshots, at(start), engine);
    EXPECT_EQ(changes.since, at(start + day));
    ASSERT_NE(changes.change(PartID::logsCachesAndTemporary), nullptr);
    // Logs grew 2 GB and temporary files shrank 500 MB, and the two recipes merge into one step
    // because they share a part and a date. The sum relies on 1 GB being 1,000 MB.
    EXPECT_EQ(changes.change(PartID::logsCachesAndTemporary)->steps,
              (std::vector<Step>{{1'500 * MB, at(start + 2 * day)}}));
    ASSERT_NE(changes.change(PartID::updateDownloads), nullptr)
        << "an unchanged recipe still makes an entry";
    EXPECT_EQ(changes.change(PartID::updateDownloads)->netBytes, 0);
    EXPECT_EQ(changes.change(PartID::appleIntelligence), nullptr)
        << "counted apart from System Data";
    EXPECT_EQ(changes.namedBytes, 1'500 * MB);
    // The total is the used space less the 8 GB Apple Intelligence grew.
    EXPECT_EQ(changes.totalBytes, 2 * GB - 8 * GB);
    // The remainder is the change of the total less the named change: -6 GB - 1.5 GB = -7.5 GB. It
    // may be negative, unlike the remainder of a single breakdown.
    EXPECT_EQ(changes.change(PartID::notExplained)->netBytes, 2 * GB - 8 * GB - 1'500 * MB);
}

// Used space grows 5 GB with unchanged logs in both cases. Growth of 2 GB in snapshot space leaves
// 3 GB unexplained. Shrinkage is not added back: the remainder stays 5 GB, not 7 GB.
TEST(SystemDataChangesTest, snapshotSpaceExplainsPartOfTheRemainder)
{
    struct Case {
        const char* name;
        std::int64_t purgeableBefore;
        std::int64_t purgeableAfter;
        std::int64_t notExplained;
    };
    const Case cases[] = {
        {"snapshot space grew", 0, 2 * GB, 3 * GB},
        {"snapshot space shrank", 2 * GB, 0, 5 * GB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StorageSnapshot> snapshots{
            counted(start, 100 * GB, {measurement("logs", StorageCategory::logs, 10 * GB)},
                    c.purgeableBefore),
            counted(start + day, 105 * GB, {measurement("logs", StorageCategory::logs, 10 * GB)},
                    c.purgeableAfter),
        };
        // A backup date on the later snapshot is enough to put the change in snapshot space under
        // the backup part, including when that space shrinks.
        snapshots[1].system->localSnapshots->timeMachineSnapshotDates = {at(start + day / 2)};
        const SystemDataChanges changes = SystemDataChanges::make(snapshots, at(start), engine);
        ASSERT_NE(changes.change(PartID::notExplained), nullptr);
        EXPECT_EQ(changes.change(PartID::notExplained)->netBytes, c.notExplained);
        const auto* backups = changes.change(PartID::timeMachineSnapshots);
        ASSERT_NE(backups, nullptr);
        EXPECT_TRUE(backups->isLikely);
        EXPECT_EQ(backups->netBytes, c.purgeableAfter - c.purgeableBefore);
        EXPECT_EQ(changes.totalBytes, 5 * GB);
        EXPECT_EQ(changes.namedBytes, 0) << "likely changes are not named";
    }
}

TEST(SystemDataChangesTest, snapshotSpaceCountsUntilTheNextComparison)
{
    // Backup snapshots take 2 GB at the second snapshot; the first step's
    // remainder grows 5 GB, the second's 2 GB. When the second snapshot has
    // a partial Trash it is not compared, and its snapshot space counts at
    // the third.
    std::vector<StorageSnapshot> snapshots{
        counted(start, 100 * GB, {}),
        counted(start + day, 105 * GB, {}, 2 * GB),
        counted(start + 2 * day, 107 * GB, {}, 2 * GB),
    };
    snapshots[1].system->localSnapshots->timeMachineSnapshotDates = {at(start + day / 2)};
    snapshots[2].system->localSnapshots->timeMachineSnapshotDates = {at(start + day / 2)};
    SystemDataChanges changes = SystemDataChanges::make(snapshots, at(start), engine);
    // First step: 5 GB less the 2 GB of new snapshot space. Second step: the full 2 GB, because
    // the snapshot space stayed the same and must not be taken off again.
    EXPECT_EQ(changes.change(PartID::notExplained)->steps,
              (std::vector<Step>{{3 * GB, at(start + day)}, {2 * GB, at(start + 2 * day)}}));

    snapshots[1].system->trashIsPartial = true;
    changes = SystemDataChanges::make(snapshots, at(start), engine);
    // With the middle snapshot left out, the first is compared with the third: 7 GB less the 2 GB
    // of snapshot space.
    EXPECT_EQ(changes.change(PartID::notExplained)->steps,
              (std::vector<Step>{{5 * GB, at(start + 2 * day)}}));
    EXPECT_EQ(changes.change(PartID::timeMachineSnapshots)->netBytes, 2 * GB);
    EXPECT_EQ(changes.totalBytes, 7 * GB);
}

// A snapshot with a partial Trash or no total can't be an end of a comparison of totals. The 150
// GB in the middle would otherwise show as a jump up and back down.
TEST(SystemDataChangesTest, snapshotsWithoutAUsableTotalAreSteppedOver)
{
    std::vector<StorageSnapshot> snapshots{
        counted(start, 100 * GB, {measurement("logs", StorageCategory::logs, 1 * GB)}),
        counted(start + day, 150 * GB, {measurement("logs", StorageCategory::logs, 2 * GB)}),
        counted(start + 2 * day, 103 * GB, {measurement("logs", StorageCategory::logs, 2 * GB)}),
    };
    snapshots[1].system->trashIsPartial = true;
    SystemDataChanges changes = SystemDataChanges::make(snapshots, at(start), engine);
    // The last snapshot is compared with the first: 3 GB more, 1 GB of it logs.
    EXPECT_EQ(changes.change(PartID::notExplained)->steps,
              (std::vector<Step>{{2 * GB, at(start + 2 * day)}}));
    EXPECT_EQ(changes.totalBytes, 3 * GB);
    EXPECT_EQ(changes.namedBytes, 1 * GB);

    // Now the unusable snapshot is the newest, so no total change is given. The logs are still
    // compared, as recipe changes don't depend on a total.
    snapshots.pop_back();
    changes = SystemDataChanges::make(snapshots, at(start), engine);
    EXPECT_FALSE(changes.totalBytes) << "the newest has a partial Trash";
    EXPECT_EQ(changes.namedBytes, 1 * GB);

    // The Trash is whole again, so the missing macOS size alone must be what prevents the total.
    snapshots[1].system->trashIsPartial = false;
    snapshots[1].system->macOSBytes.reset();
    changes = SystemDataChanges::make(snapshots, at(start), engine);
    EXPECT_FALSE(changes.totalBytes) << "the newest has no total";
}

// A recipe that appears between two snapshots would look like growth: 13 GB against 10 GB reads as
// 3 GB more, though part of it was simply not measured before. Such a pair makes no app-data
// entry.
TEST(SystemDataChangesTest, appDataIsComparedOnlyWithTheSameRecipes)
{
    const std::vector<StorageSnapshot> same{
        counted(start, 100 * GB,
                {measurement("appdata", StorageCategory::applicationData, 10 * GB)}),
        counted(start + day, 102 * GB,
                {measurement("appdata", StorageCategory::applicationData, 12 * GB)}),
    };
    EXPECT_EQ(SystemDataChanges::make(same, at(start), engine).change(PartID::appData)->netBytes,
              2 * GB);

    const std::vector<StorageSnapshot> appeared{
        same[0],
        counted(start + day, 103 * GB,
                {measurement("appdata", StorageCategory::applicationData, 12 * GB),
                 measurement("orphan", StorageCategory::orphanedData, 1 * GB)}),
    };
    EXPECT_EQ(SystemDataChanges::make(appeared, at(start), engine).change(PartID::appData),
              nullptr);
}

// A change needs the size on both sides. The startup size is known only in the second snapshot, so
// its 9 GB must not be taken for growth.
TEST(SystemDataChangesTest, factsChangesGoToTheirParts)
{
    std::vector<StorageSnapshot> snapshots{counted(start, 100 * GB, {}),
                                           counted(start + day, 100 * GB, {})};
    snapshots[0].system->spotlightBytes = 2 * GB;
    snapshots[1].system->spotlightBytes = 5 * GB;
    snapshots[0].system->swapBytes = 4 * GB;
    snapshots[1].system->swapBytes = 1 * GB;
    snapshots[1].system->startupAndUpdateBytes = 9 * GB; // unknown before: no change
    const SystemDataChanges changes = SystemDataChanges::make(snapshots, at(start), engine);
    EXPECT_EQ(changes.change(PartID::spotlight)->netBytes, 3 * GB);
    EXPECT_EQ(changes.change(PartID::swapAndSleep)->netBytes, -3 * GB);
    EXPECT_EQ(changes.change(PartID::startupAndUpdates), nullptr);
    // Spotlight's 3 GB more and swap's 3 GB less cancel out; both still count as named changes.
    EXPECT_EQ(changes.namedBytes, 0);
}

// Snapshots are given newest first, but the points are expected oldest first. The range is
// measured back from `now`, and its limit is inclusive.
TEST(SystemDataChangesTest, seriesOfEachPart)
{
    const Date now = at(start + 10 * day);
    std::vector<StorageSnapshot> snapshots{
        counted(start + 10 * day, 100 * GB,
                {measurement("logs", StorageCategory::logs, 3 * GB),
                 measurement("system.swap", StorageCategory::systemManaged, 1 * GB)}),
        counted(start + 3 * day, 100 * GB, {measurement("logs", StorageCategory::logs, 2 * GB)}),
        counted(start + 3 * day - 1, 100 * GB,
                {measurement("logs", StorageCategory::logs, 1 * GB)}),
    };
    snapshots[0].system.reset(); // its swap part comes from a recipe alone and is left out
    // A skipped recipe keeps its point, with the flag set: the newest logs point is expected as 3
    // GB and true.
    snapshots[0].coverage.skippedForAccess = {"logs"};
    const auto series = SystemDataBreakdown::series(snapshots, TimeRange::week, now, engine);
    ASSERT_TRUE(series.contains(PartID::logsCachesAndTemporary));
    EXPECT_EQ(
        series.at(PartID::logsCachesAndTemporary),
        (std::vector<SystemDataPoint>{{at(start + 3 * day), 2 * GB, false}, {now, 3 * GB, true}}))
        << "exactly a week before now is in; a second earlier is out";
    EXPECT_FALSE(series.contains(PartID::swapAndSleep));
    EXPECT_FALSE(series.contains(PartID::spotlight)) << "no size, no point";
    // The newest has no facts and so no sized remainder, and the oldest is out of range, which
    // leaves the one in the middle.
    EXPECT_EQ(series.at(PartID::notExplained).size(), 1u) << "only the snapshot with a total";

    // Without a limit the snapshot one second too old for the week is in as well.
    const auto all = SystemDataBreakdown::series(snapshots, TimeRange::all, now, engine);
    EXPECT_EQ(all.at(PartID::logsCachesAndTemporary).size(), 3u);
}

} // namespace
} // namespace korvane::system_data_changes_test
