#include "timeline/SystemDataHistory.h"

#include "testing/HistoryBuilders.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>

namespace korvane::system_data_history_test {
namespace {

using namespace korvane::testing;
using PartID = SystemDataBreakdown::PartID;

const TimelineEngine engine(std::vector<ClassificationRule>{});

// A snapshot with a usable System Data total, logs of `logs` and app data of
// `appData`.
StorageSnapshot counted(double seconds, std::int64_t logs, std::int64_t appData = 2 * GB)
{
    StorageSnapshot value =
        snapshot(seconds, 100 * GB + logs + appData,
                 {measurement("logs", StorageCategory::logs, logs),
                  measurement("appdata", StorageCategory::applicationData, appData)});
    value.folders = FolderSizes{};
    SystemFacts facts;
    facts.appsBytes = 0;
    facts.trashBytes = 0;
    facts.macOSBytes = 0;
    facts.spotlightBytes = 1 * GB;
    facts.localSnapshots = LocalSnapshotInfo{};
    value.system = facts;
    return value;
}

// Out of date order, with two snapshots sharing a date (the one given first
// stays first), one without system facts, one with a partial Trash and
// backup snapshots appearing: every rule of the walk has a say.
std::vector<StorageSnapshot> history()
{
    std::vector<StorageSnapshot> snapshots{
        counted(start + 4 * day, 4 * GB, 3 * GB),
        counted(start + 6 * day, 6 * GB, 4 * GB),
        counted(start, 1 * GB),
        counted(start + 2 * day, 2 * GB),
        counted(start + 4 * day, 5 * GB, 3 * GB),
        counted(start + day, 3 * GB),
        counted(start + 3 * day, 4 * GB),
    };
    snapshots[1].system->spotlightBytes = 3 * GB;
    snapshots[1].system->localSnapshots->timeMachineSnapshotDates = {at(start + 5 * day)};
    snapshots[1].volume.importantAvailableBytes += 2 * GB;
    snapshots[3].system.reset();
    snapshots[6].system->trashIsPartial = true;
    return snapshots;
}

TEST(SystemDataHistoryTest, oneHistoryAnswersEveryPeriodAsAFreshOne)
{
    struct Case {
        double since;
        double from;                      // the snapshot the period starts from
        std::optional<std::int64_t> logs; // the logs' net change; none without steps
    };
    // Asked newest first, then oldest first, so that a period is answered
    // both from an empty history and from one that earlier periods filled.
    const Case cases[] = {
        {start + 10 * day, start + 6 * day, std::nullopt},
        {start + 6 * day, start + 6 * day, std::nullopt},
        {start + 4 * day, start + 4 * day, 1 * GB}, // the later of the two at that date
        {start + day + day / 2, start + day, 3 * GB},
        {start, start, 5 * GB},
        {start - day, start, 5 * GB}, // before every snapshot: from the oldest
        {start + 5 * day, start + 4 * day, 1 * GB},
        {start + 2 * day, start + 2 * day, 4 * GB},
    };
    const std::vector<StorageSnapshot> snapshots = history();
    SystemDataHistory kept(snapshots, engine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.since - start);
        const SystemDataChanges changes = kept.changes(at(c.since));
        EXPECT_EQ(changes, SystemDataChanges::make(snapshots, at(c.since), engine));
        EXPECT_EQ(changes.since, at(c.from));
        const auto* logs = changes.change(PartID::logsCachesAndTemporary);
        EXPECT_EQ(logs ? std::optional(logs->netBytes) : std::nullopt, c.logs);
    }
    // A period over all of it: each rule of the walk shows.
    const SystemDataChanges all = kept.changes(at(start));
    ASSERT_NE(all.change(PartID::spotlight), nullptr);
    EXPECT_EQ(all.change(PartID::spotlight)->netBytes, 2 * GB)
        << "the step into and out of the snapshot without facts has no Spotlight size";
    ASSERT_NE(all.change(PartID::timeMachineSnapshots), nullptr);
    EXPECT_EQ(all.change(PartID::timeMachineSnapshots)->netBytes, 2 * GB);
    ASSERT_NE(all.change(PartID::appData), nullptr);
    EXPECT_EQ(all.change(PartID::appData)->netBytes, 2 * GB);
    EXPECT_TRUE(all.totalBytes);
}

TEST(SystemDataHistoryTest, seriesCutAtTheRangeAsAFreshOne)
{
    struct Case {
        TimeRange range;
        double now;
        std::size_t logsPoints;
    };
    const Case cases[] = {
        {TimeRange::week, start + 8 * day, 6},  // a week before is start + day, which is in
        {TimeRange::week, start + 13 * day, 1}, // only the newest
        {TimeRange::week, start + 20 * day, 0}, {TimeRange::all, start + 20 * day, 7},
        {TimeRange::month, start + 6 * day, 7},
    };
    const std::vector<StorageSnapshot> snapshots = history();
    SystemDataHistory kept(snapshots, engine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now - start);
        const auto series = kept.series(c.range, at(c.now));
        EXPECT_EQ(series, SystemDataBreakdown::series(snapshots, c.range, at(c.now), engine));
        const auto logs = series.find(PartID::logsCachesAndTemporary);
        EXPECT_EQ(logs == series.end() ? 0 : logs->second.size(), c.logsPoints);
    }
}

TEST(SystemDataHistoryTest, emptyHistoryHasNothing)
{
    SystemDataHistory empty({}, engine);
    EXPECT_EQ(empty.changes(at(start)), SystemDataChanges{});
    EXPECT_TRUE(empty.series(TimeRange::all, at(start)).empty());
}

} // namespace
} // namespace korvane::system_data_history_test
