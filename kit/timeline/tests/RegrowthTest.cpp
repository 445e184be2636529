/*
 * Checks the detection of space that returns after a clean-up. A watch remembers what was removed
 * and when; activeWatches picks one watch per recipe, and regrowth compares later measurements
 * with a baseline plus a tolerance. The tests pin down the edges of those rules: ties between
 * watches, the tolerance limits, the first day after the clean-up, carried-forward sizes and the
 * matching of system updates. Times are offsets in seconds from start, which is usually the
 * clean-up itself.
 */
#include "timeline/Regrowth.h"

#include "testing/HistoryBuilders.h"

#include <gtest/gtest.h>

namespace korvane::regrowth_test {
namespace {

using namespace korvane::testing;
using State = RegrowthWatch::State;

// Sets the last byte alone, so a test can read a watch's number back from bytes.back().
Uuid uuid(std::uint8_t last)
{
    Uuid value;
    value.bytes.back() = last;
    return value;
}

// The default recipe "r" is the one sized() measures; a watch with another ruleID would not match
// those snapshots.
RegrowthWatch watch(std::uint8_t id, double cleanup, std::int64_t removed = GB,
                    State state = State::watching, double created = 0, std::string ruleID = "r")
{
    RegrowthWatch value;
    value.id = uuid(id);
    value.ruleID = std::move(ruleID);
    value.title = "Caches";
    value.removedBytes = removed;
    value.cleanupDate = at(cleanup);
    value.state = state;
    // 0 stands for "created at the clean-up", so a creation time of 0 itself cannot be asked for.
    value.createdAt = at(created == 0 ? cleanup : created);
    return value;
}

// The 500 GB is the same in every snapshot, so nothing here depends on a change in it.
StorageSnapshot sized(double seconds, std::int64_t bytes, bool carried = false)
{
    return snapshot(seconds, 500 * GB,
                    {measurement("r", StorageCategory::applicationCaches, bytes, carried)});
}

OSUpdateRecord update(double seconds, std::string name)
{
    return {at(seconds), "15.1", std::move(name)};
}

TEST(RegrowthTest, onlyTheNewestWatchOfARecipeCounts)
{
    // The latest clean-up date wins, then the later creation date, then the position in the list.
    // An ignored watch takes part in this choice: 7 is newer than 6, so "silenced" yields nothing
    // and the older watch does not come back into play.
    const std::vector<RegrowthWatch> watches{
        watch(1, start),       // older clean-up
        watch(2, start + day), // newest clean-up of r
        watch(3, start + day, GB, State::watching, start - 5, "other"),
        watch(4, start + day, GB, State::watching, start + 5, "other"), // later createdAt wins
        watch(5, start + day, GB, State::watching, start + 5, "other"), // equal: first met stays
        watch(6, start, GB, State::watching, 0, "silenced"),
        watch(7, start + day, GB, State::ignored, 0, "silenced"),
    };
    std::vector<std::uint8_t> ids;
    for (const RegrowthWatch& active : activeWatches(watches)) {
        ids.push_back(active.id.bytes.back());
    }
    EXPECT_EQ(ids, (std::vector<std::uint8_t>{2, 4}));
}

TEST(RegrowthTest, toleranceBounds)
{
    // The tolerance is a quarter of the removed bytes but at least 500 MB; the two meet at 2 GB.
    // The largest 64-bit value checks that the calculation does not overflow.
    const struct {
        std::int64_t removed;
        std::int64_t tolerance;
    } cases[] = {
        {0, 500 * MB},
        {1'999'999'999, 500 * MB},
        {2 * GB, 500 * MB},
        {8 * GB, 2 * GB},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max() / 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        EXPECT_EQ(regrowthTolerance(c.removed), c.tolerance);
    }
    // Growth of exactly the tolerance over the baseline is a return; a byte less is not.
    const std::vector<RegrowthWatch> one{watch(1, start, 8 * GB)};
    // The scan an hour after the clean-up sets the baseline at 1 GB. With 8 GB removed the
    // tolerance is 2 GB, so the threshold is 3 GB.
    const std::vector<StorageSnapshot> exactly{sized(start + 3600, 1 * GB),
                                               sized(start + 2 * day, 3 * GB)};
    const std::vector<StorageSnapshot> short1{sized(start + 3600, 1 * GB),
                                              sized(start + 2 * day, 3 * GB - 1)};
    EXPECT_EQ(regrowth(one, exactly, {}).size(), 1u);
    EXPECT_TRUE(regrowth(one, short1, {}).empty());
}

TEST(RegrowthTest, theBaselineComesFromTheFirstDayOrFromBeforeTheCleanup)
{
    struct Case {
        const char* name;
        std::vector<StorageSnapshot> snapshots;
        bool returns;
    };
    // Removed 1 GB. Tolerance 500 MB.
    const Case cases[] = {
        {"a scan 86,400 s after sets the baseline (2 GB)",
         {sized(start - day, 2 * GB), sized(start + day, 2 * GB),
          sized(start + 3 * day, 2'400 * MB)},
         false},
        {"a scan 86,401 s after does not; the one before less the removal does (1 GB)",
         {sized(start - day, 2 * GB), sized(start + day + 1, 2 * GB),
          sized(start + 3 * day, 2'400 * MB)},
         true},
        {"carried-forward sizes are not measurements",
         {sized(start - day, 3 * GB), sized(start + 3600, 5 * GB, true),
          sized(start + 2 * day, 2'500 * MB)},
         true},
        {"no scan around the clean-up: baseline 0", {sized(start + 3 * day, 500 * MB)}, true},
        {"never measured again",
         {sized(start - day, 3 * GB), sized(start + day, 9 * GB, true)},
         false},
    };
    const std::vector<RegrowthWatch> watches{watch(1, start, GB)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // There is one watch, so there can be one finding at most.
        EXPECT_EQ(regrowth(watches, c.snapshots, {}).size(), c.returns ? 1u : 0u);
    }
}

TEST(RegrowthTest, theFindingOfAReturn)
{
    const std::vector<RegrowthWatch> watches{watch(1, start, GB)};
    // An update counts when it is later than the clean-up and no later than the return. Of two
    // with the same date, the first in the list is kept.
    const std::vector<OSUpdateRecord> updates{
        update(start, "at the clean-up"), // not after it
        update(start + 100, "first of two"),
        update(start + 100, "second of two"),
        update(start + 36 * 3600 + 1, "after the return"),
    };
    // Given newest first: the list is sorted before use.
    const std::vector<StorageSnapshot> snapshots{
        snapshot(start + 3 * day, 500 * GB, {}),
        sized(start + 36 * 3600, 900 * MB),
        sized(start + 3600, 100 * MB),
    };
    auto findings = regrowth(watches, snapshots, updates);
    // Stops the test when nothing was found, since the lines below read findings[0].
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].watch, watches[0]);
    EXPECT_EQ(findings[0].detectedAt, at(start + 36 * 3600));
    // 36 hours are one and a half days; the count is rounded down to whole days.
    EXPECT_EQ(findings[0].daysAfterCleanup, 1);
    // The newest snapshot has no measurement: the size at the return.
    EXPECT_EQ(findings[0].currentBytes, 900 * MB);
    ASSERT_TRUE(findings[0].correlatedUpdate);
    EXPECT_EQ(findings[0].correlatedUpdate->displayName, "first of two");

    // An update exactly at the return counts; the newest snapshot's size, even
    // carried forward, is the current size.
    const std::vector<OSUpdateRecord> atReturn{update(start + 20 * 3600, "at the return")};
    // The baseline is 100 MB and the tolerance 500 MB, so 700 MB after 20 hours is the return. The
    // 4 GB was carried forward: it cannot prove a return, yet it is reported as the current size.
    const std::vector<StorageSnapshot> sameDay{sized(start + 3600, 100 * MB),
                                               sized(start + 20 * 3600, 700 * MB),
                                               sized(start + 2 * day, 4 * GB, true)};
    findings = regrowth(watches, sameDay, atReturn);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].daysAfterCleanup, 0);
    EXPECT_EQ(findings[0].currentBytes, 4 * GB);
    ASSERT_TRUE(findings[0].correlatedUpdate);
    EXPECT_EQ(findings[0].correlatedUpdate->displayName, "at the return");
}

TEST(RegrowthTest, ignoredWatchesFindNothing)
{
    // With no scan near the clean-up the baseline is 0, so 9 GB is clearly a return. Both calls
    // get the same snapshots, which leaves the watch's state as the sole reason for the different
    // results.
    const std::vector<StorageSnapshot> snapshots{sized(start + 2 * day, 9 * GB)};
    EXPECT_FALSE(regrowthFinding(watch(1, start, GB, State::ignored), snapshots, {}));
    EXPECT_TRUE(regrowthFinding(watch(1, start, GB), snapshots, {}));
}

} // namespace
} // namespace korvane::regrowth_test
