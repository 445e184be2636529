/*
 * Checks how the engine compares two snapshots and how it adds such comparisons up over a period.
 * A step keeps a recipe's change only if both sides were really measured, and drops a jump from or
 * to zero that neither the used space nor the Trash bears out. The accumulation picks a base
 * snapshot, runs the same comparison on each neighbouring pair after it and sums the recipe
 * changes, while the used-space change comes from the two ends. Snapshots are handed over oldest
 * first.
 */
#include "support/CheckedNumber.h"
#include "testing/HistoryBuilders.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace korvane::snapshot_delta_test {
namespace {

using namespace korvane::testing;
using Deltas = std::map<std::string, std::int64_t>;

// Shared by the tests and const, so a test that needs Trash moves sets them on a copy. It knows no
// rules, which is enough wherever no folder sizes have to be matched with a recipe's places.
const TimelineEngine engine(std::vector<ClassificationRule>{});

// Replaces the system facts as a whole, so other facts set before the call are lost. The snapshot
// is taken by value, and the caller has to use the returned one.
StorageSnapshot withTrash(StorageSnapshot value, std::int64_t trashBytes)
{
    value.system = SystemFacts{};
    value.system->trashBytes = trashBytes;
    return value;
}

TEST(SnapshotDeltaTest, comparesRecipesMeasuredInBothScans)
{
    // The ids name their case. A size carried on either side says nothing about this step, so both
    // carried recipes are left out, though each seems to have grown by 3 GB.
    const StorageSnapshot older =
        snapshot(start, 500 * GB,
                 {measurement("same", StorageCategory::logs, 2 * GB),
                  measurement("grew", StorageCategory::logs, 1 * GB),
                  measurement("carriedBefore", StorageCategory::logs, 1 * GB, true),
                  measurement("carriedAfter", StorageCategory::logs, 1 * GB),
                  measurement("onlyOlder", StorageCategory::logs, 5 * GB)});
    const StorageSnapshot newer =
        snapshot(start + day, 503 * GB,
                 {measurement("same", StorageCategory::logs, 2 * GB),
                  measurement("grew", StorageCategory::logs, 3 * GB),
                  measurement("carriedBefore", StorageCategory::logs, 4 * GB),
                  measurement("carriedAfter", StorageCategory::logs, 4 * GB, true),
                  measurement("newEmpty", StorageCategory::logs, 0),
                  measurement("newSmall", StorageCategory::logs, 700 * MB)});
    const SnapshotDelta delta = engine.delta(older, newer);
    EXPECT_EQ(delta.from, older.date);
    EXPECT_EQ(delta.to, newer.date);
    EXPECT_EQ(delta.usedDelta, 3 * GB);
    // An unchanged recipe keeps its entry with 0, which tells it from one that could not be
    // compared.
    EXPECT_EQ(delta.ruleDeltas, (Deltas{{"same", 0}, {"grew", 2 * GB}}));
    // A recipe found only in the newer snapshot may have held its bytes long before, so it is
    // listed apart from growth, and not at all when it is empty.
    EXPECT_EQ(delta.newlyMeasured, (Deltas{{"newSmall", 700 * MB}}));
    // Used space rose 3 GB and the compared recipes explain 2 GB of it. The 700 MB newly measured
    // are not taken off.
    EXPECT_EQ(delta.unattributed(), 1 * GB);
}

TEST(SnapshotDeltaTest, aJumpCountsOnlyWhenTheDiskShowsIt)
{
    // A jump is a large change from or to exactly 0. It stays if the used space moved by at least
    // a quarter of it, if the Trash changed the opposite way by at least half, or, for something
    // that vanished, if a move to the Trash falls into the step.
    struct Case {
        const char* name;
        std::int64_t before;
        std::int64_t after;
        std::int64_t usedGrowth;
        std::optional<std::int64_t> trashChange; // none: the older snapshot has no system facts
        std::optional<double> trashMove;         // seconds after the older snapshot
        bool stays;
    };
    // For 1'500 MB the bounds are 375 MB of used space and 750 MB of Trash, so 100 MB and -700 MB
    // fail where -375 MB and -800 MB pass. The sign of the used-space change does not matter. For
    // the 2 GB that vanished, a Trash growth of 1 GB is just enough and 999 MB is not.
    const Case cases[] = {
        {"appeared, used space barely moved", 0, 1'500 * MB, 100 * MB, std::nullopt, std::nullopt,
         false},
        {"appeared, used space grew with it", 0, 1'500 * MB, 1'400 * MB, std::nullopt, std::nullopt,
         true},
        {"appeared, used space moved a quarter", 0, 1'500 * MB, -375 * MB, std::nullopt,
         std::nullopt, true},
        {"appeared, put back from the Trash", 0, 1'500 * MB, 0, -800 * MB, std::nullopt, true},
        {"appeared, the Trash shrank too little", 0, 1'500 * MB, 0, -700 * MB, std::nullopt, false},
        {"appeared, without Trash figures", 0, 1'500 * MB, 0, std::nullopt, std::nullopt, false},
        {"appeared below the threshold", 0, 900 * MB, 0, std::nullopt, std::nullopt, true},
        {"vanished, moved to the Trash at the newer date", 2 * GB, 0, 0, std::nullopt, day, true},
        {"vanished, a move at the older date", 2 * GB, 0, 0, std::nullopt, 0.0, false},
        {"vanished, the Trash grew by half", 2 * GB, 0, 0, 1 * GB, std::nullopt, true},
        {"vanished, the Trash grew too little", 2 * GB, 0, 0, 999 * MB, std::nullopt, false},
        {"shrank to a little, no jump", 2 * GB, 1, 0, std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageSnapshot older =
            snapshot(start, 500 * GB, {measurement("r", StorageCategory::logs, c.before)});
        // The used space is set apart from the recipe's size, so the two can disagree, which is
        // what the jump rule looks for.
        StorageSnapshot newer = snapshot(start + day, 500 * GB + c.usedGrowth,
                                         {measurement("r", StorageCategory::logs, c.after)});
        if (c.trashChange) {
            older = withTrash(older, 10 * GB);
            newer = withTrash(newer, 10 * GB + *c.trashChange);
        } else {
            newer = withTrash(newer, 10 * GB); // one side alone does not count
        }
        // Copied afresh in each round, so a move date from one case cannot keep the jump of the
        // next.
        TimelineEngine moves = engine;
        if (c.trashMove) {
            // The step excludes its older date and includes its newer one. A move on the shared
            // date of two steps thus belongs to the earlier step alone.
            moves.trashMoves = {at(start + *c.trashMove)};
        }
        const SnapshotDelta delta = moves.delta(older, newer);
        EXPECT_EQ(delta.ruleDeltas.contains("r"), c.stays);
        if (c.stays) {
            EXPECT_EQ(delta.ruleDeltas.at("r"), c.after - c.before);
        }
        EXPECT_TRUE(delta.newlyMeasured.empty()) << "a dropped jump is not newly measured";
    }
}

TEST(SnapshotDeltaTest, otherRecipesExplainTheUsedSpaceFirst)
{
    // The used space grew 2 GB, all of it another recipe's: the appearance of
    // 1.5 GB leaves nothing unexplained and is dropped.
    const StorageSnapshot older = snapshot(start, 500 * GB,
                                           {measurement("jump", StorageCategory::logs, 0),
                                            measurement("other", StorageCategory::logs, 1 * GB)});
    // The bound for 1.5 GB is 375 MB. Measured against the whole 2 GB the jump would stay; after
    // the other recipe's 2 GB nothing is left, and it goes.
    const StorageSnapshot newer = snapshot(start + day, 502 * GB,
                                           {measurement("jump", StorageCategory::logs, 1'500 * MB),
                                            measurement("other", StorageCategory::logs, 3 * GB)});
    EXPECT_EQ(engine.delta(older, newer).ruleDeltas, (Deltas{{"other", 2 * GB}}));
}

// Lets used space and recipe rise by the same bytes, so the steps leave nothing unexplained. The
// points have to be given in date order.
std::vector<StorageSnapshot> series(std::initializer_list<std::pair<double, std::int64_t>> points)
{
    std::vector<StorageSnapshot> snapshots;
    for (const auto& [seconds, bytes] : points) {
        snapshots.push_back(
            snapshot(seconds, 400 * GB + bytes, {measurement("r", StorageCategory::logs, bytes)}));
    }
    return snapshots;
}

TEST(SnapshotDeltaTest, accumulatesFromTheLastSnapshotAtOrBeforeTheStart)
{
    const auto snapshots =
        series({{start, 1 * GB}, {start + day, 2 * GB}, {start + 2 * day, 5 * GB}});
    // The base is the last snapshot at or before the start, or the oldest when the start lies
    // before them all. From the oldest the steps add up to 1 + 3 = 4 GB, from the middle one only
    // 3 GB remain.
    struct Case {
        const char* name;
        double since;
        std::size_t base;
        std::int64_t change;
    };
    const Case cases[] = {
        {"before the oldest", start - day, 0, 4 * GB}, {"at the oldest", start, 0, 4 * GB},
        {"between two", start + day / 2, 0, 4 * GB},   {"at the middle", start + day, 1, 3 * GB},
        {"at the newest", start + 2 * day, 2, 0},      {"after the newest", start + 9 * day, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto accumulated = engine.accumulate(snapshots, at(c.since), false);
        EXPECT_EQ(accumulated.base, snapshots[c.base]);
        EXPECT_EQ(accumulated.latest, snapshots.back());
        EXPECT_EQ(accumulated.usedDelta, c.change);
        // When the base is also the latest snapshot there is no step to sum, so the map is empty
        // and does not hold a 0 for the recipe.
        if (c.base == 2) {
            EXPECT_TRUE(accumulated.ruleDeltas.empty());
        } else {
            EXPECT_EQ(accumulated.ruleDeltas, (Deltas{{"r", c.change}}));
        }
    }
    EXPECT_EQ(engine.accumulate({}, at(start), true), TimelineEngine::Accumulated{});
}

TEST(SnapshotDeltaTest, accumulatedFolderChangesComeFromSnapshotsWithFolders)
{
    // This engine needs a rule with a place: it is the path inside Movies that lets the recipe's
    // growth be taken off that folder's.
    TimelineEngine withPlaces(std::vector<ClassificationRule>{
        rule("r", StorageCategory::logs, {"~/Movies/Cache"}),
    });
    auto snapshots = series({{start, 1 * GB}, {start + day, 2 * GB}, {start + 2 * day, 3 * GB}});
    EXPECT_TRUE(withPlaces.accumulate(snapshots, at(start), true).folderChanges.empty())
        << "no snapshot carries folder sizes";

    // Movies grows 10 GB over the period, 2 GB of it the recipe's; the
    // middle snapshot has no folder sizes, so its recipe change waits for the
    // next one. An application folder grows 300 MB, then shrinks 300 MB.
    snapshots[0].folders = folders({{"Movies", 20 * GB},
                                    {"Library/Containers", 50 * GB},
                                    {"Library/Containers/app", 1 * GB},
                                    {"Library/Containers/grew", 1 * GB}});
    snapshots[2].folders = folders({{"Movies", 30 * GB},
                                    {"Library/Containers", 50 * GB},
                                    {"Library/Containers/app", 1 * GB},
                                    {"Library/Containers/grew", 1'400 * MB}});
    snapshots[2].folders->labels =
        std::map<std::string, std::string>{{"Library/Containers/grew", "Grew"}};
    const auto accumulated = withPlaces.accumulate(snapshots, at(start), true);
    // The recipe sum still covers both steps, 1 GB each, although the middle snapshot has no
    // folders. Movies therefore shows 30 - 20 - 2 = 8 GB.
    EXPECT_EQ(accumulated.ruleDeltas, (Deltas{{"r", 2 * GB}}));
    EXPECT_EQ(accumulated.folderChanges,
              (Deltas{{"Movies", 8 * GB}, {"Library/Containers/grew", 400 * MB}}))
        << "the unchanged application folder is left out";
    EXPECT_EQ(accumulated.folderLabels,
              (std::map<std::string, std::string>{{"Library/Containers/grew", "Grew"}}));
}

// Random histories: the accumulation is the sum of its steps, the used-space
// change is taken from the two ends, and the same input gives the same output.
TEST(SnapshotDeltaTest, accumulationIsTheSumOfItsSteps)
{
    // The seed is fixed, so a failing round can be run again; the trace names the round.
    std::mt19937_64 random(20240611);
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    // The two largest sizes push sums to the limits of the type, where plain addition would
    // overflow. The small ones land on both sides of the jump rule.
    const std::int64_t sizes[] = {0, 1, 900 * MB, 1 * GB, 3 * GB, 40 * GB, largest / 2, largest};
    const auto pick = [&](auto& list) { return list[random() % std::size(list)]; };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::vector<StorageSnapshot> snapshots;
        double date = start;
        const std::size_t count = 1 + random() % 8;
        for (std::size_t i = 0; i < count; ++i) {
            // The step can be 0 seconds, so neighbouring snapshots may share a date, but the dates
            // never go backwards.
            date += static_cast<double>(random() % (3 * 86'400));
            StorageSnapshot value = snapshot(date, 0);
            value.volume.totalBytes = pick(sizes);
            value.volume.availableBytes = pick(sizes);
            if (random() % 2 == 0) {
                value = withTrash(value, pick(sizes));
            }
            for (const char* id : {"a", "b", "c", "d"}) {
                // Recipes are missing in about a quarter of the draws and carried in about a fifth
                // of the rest. Their steps are then skipped, so a sum over steps can differ from
                // the difference of the two ends.
                if (random() % 4 != 0) {
                    value.measurements[id] =
                        measurement(id, StorageCategory::logs, pick(sizes), random() % 5 == 0);
                }
            }
            snapshots.push_back(std::move(value));
        }
        TimelineEngine moves = engine;
        moves.trashMoves = {at(start + static_cast<double>(random() % (10 * 86'400)))};
        // The start may fall before the first snapshot or after the last one, so both edge cases
        // of the base come up.
        const Date since = at(start + static_cast<double>(random() % (12 * 86'400)));

        const auto accumulated = moves.accumulate(snapshots, since, true);
        std::size_t base = 0;
        // Runs to the end without stopping, so among equal dates the last snapshot becomes the
        // base. If none is early enough, index 0 stands.
        for (std::size_t i = 0; i < snapshots.size(); ++i) {
            if (snapshots[i].date <= since) {
                base = i;
            }
        }
        Deltas summed;
        for (std::size_t h = base; h + 1 < snapshots.size(); ++h) {
            for (const auto& [id, change] :
                 moves.delta(snapshots[h], snapshots[h + 1]).ruleDeltas) {
                // The order of the additions matters once they saturate: largest + largest -
                // largest gives 0 from left to right, but largest if the last two are taken first.
                // A change of 0 also creates its entry, as the comparison below expects.
                summed[id] = saturatingAdd(summed[id], change);
            }
        }
        EXPECT_EQ(accumulated.ruleDeltas, summed);
        EXPECT_EQ(accumulated.usedDelta,
                  saturatingSubtract(snapshots.back().usedBytes(), snapshots[base].usedBytes()));
        EXPECT_EQ(moves.accumulate(snapshots, since, true), accumulated);
    }
}

} // namespace
} // namespace korvane::snapshot_delta_test
