/*
 * Checks the series of past snapshots the demo presents as its scan history. The series runs from
 * the oldest scan to the newest, and each snapshot is compared with what DemoScenario's size model
 * gives for the same moment, counted in days back. Exceptions are tested on purpose: sizes carried
 * forward from an earlier scan, recipes skipped after access is lost, and recipes missing from the
 * rule set. Tests of the standard scenario share one series, while the others build their own.
 */
#include "DemoFixtures.h"

#include <algorithm>

namespace korvane::demo_snapshot_history_test {
namespace {

using namespace demotest;

// The series is the slowest thing the demo computes; build each one once.
class DemoSnapshotHistoryTest : public DemoTest {
protected:
    // The function-local static is built on the first call and then shared by the tests of this
    // process, so it is handed out as const. The arguments 0.0 and true give a series in which
    // access is never lost.
    static const std::vector<StorageSnapshot>& standardSeries()
    {
        static const std::vector<StorageSnapshot> series = standardScenario().snapshots(0.0, true);
        return series;
    }

    // The size model's answer in whole bytes, the unit in which snapshots store their sizes.
    static std::int64_t bytesAt(const DemoScenario& demo, std::string_view id, double days)
    {
        return DemoScenario::bytes(demo.gigabytes(id, days));
    }
};

TEST_F(DemoSnapshotHistoryTest, seriesCoversNinetyDaysWithOneBaselineAndTwentyTwoFullScans)
{
    const DemoScenario demo = standardScenario();
    const auto& series = standardSeries();
    ASSERT_EQ(series.size(), 181u);
    ASSERT_EQ(DemoScenario::scanDays().size(), 181u);
    // The positions checked here fit half-day steps, 90 - i / 2: position 5 is 87.5 days back and
    // 179 is 0.5. The last scan breaks the pattern at 0.04 days, just under an hour ago.
    EXPECT_EQ(DemoScenario::scanDays()[179], 0.5);
    EXPECT_EQ(DemoScenario::scanDays()[180], 0.04);

    for (std::size_t i = 0; i < series.size(); ++i) {
        // IDs start at 1 and follow the order of the series, so id - 1 leads back to the scan day.
        EXPECT_EQ(series[i].id, static_cast<std::int64_t>(i) + 1);
        EXPECT_EQ(series[i].date, demo.date(DemoScenario::scanDays()[i]));
    }
    EXPECT_EQ(series.front().date, demo.date(90));
    EXPECT_EQ(series.back().date, demo.date(0.04));

    const auto count = [&](ScanKind kind) {
        return std::count_if(series.begin(), series.end(),
                             [&](const StorageSnapshot& s) { return s.kind == kind; });
    };
    EXPECT_EQ(count(ScanKind::baseline), 1);
    EXPECT_EQ(series.front().kind, ScanKind::baseline);
    EXPECT_EQ(count(ScanKind::full), 22);
    EXPECT_EQ(series[5].kind, ScanKind::full);
    EXPECT_EQ(series[5].date, demo.date(87.5));
    EXPECT_EQ(series[173].kind, ScanKind::full);
    // The three kinds account for the whole series: 1 + 22 + 158 = 181.
    EXPECT_EQ(count(ScanKind::scheduled), 158);
}

TEST_F(DemoSnapshotHistoryTest, snapshotsAgreeWithTheSizeModel)
{
    const DemoScenario demo = standardScenario();
    const auto& series = standardSeries();

    // The newest: the two library recipes carry the last full scan's sizes
    // (3.5 days back), everything else is measured at its own moment.
    const StorageSnapshot& newest = series.back();
    EXPECT_EQ(newest.measurements.size(), 40u);
    for (std::string_view id : DemoScenario::recipeOrder()) {
        const RuleMeasurement& m = newest.measurements.find(id)->second;
        // These two are refreshed by full scans only, and the last of those is position 173, at 90
        // - 86.5 = 3.5 days back.
        const bool library = id == "apps.data" || id == "apps.containers";
        EXPECT_EQ(m.allocatedBytes, bytesAt(demo, id, library ? 3.5 : 0.04)) << id;
        EXPECT_EQ(m.isCarriedForward, library) << id;
        // The item count only tells whether anything was found: 1 for a size above zero, otherwise
        // 0.
        EXPECT_EQ(m.itemCount, m.allocatedBytes > 0 ? 1 : 0) << id;
        EXPECT_EQ(std::string_view(m.ruleID), id);
        EXPECT_EQ(m.category, demo.rules().find(id)->second.category);
    }
    EXPECT_EQ(newest.volume, demo.volume(0.04, 0));
    EXPECT_EQ(newest.osVersion, DemoScenario::systemInfo().osVersion);
    EXPECT_EQ(newest.coverage.measuredRuleCount, 40);
    EXPECT_TRUE(newest.coverage.skippedForAccess.empty());
    EXPECT_EQ(newest.coverage.usedBytes, newest.volume.totalBytes - newest.volume.availableBytes);
    // Sizes carried forward are part of this sum as well, so the classified total covers all the
    // measurements and not just those taken at this scan.
    std::int64_t classified = 0;
    for (const auto& [id, m] : newest.measurements)
        classified += m.allocatedBytes;
    EXPECT_EQ(newest.coverage.classifiedBytes, classified);
    ASSERT_TRUE(newest.folders);
    EXPECT_EQ(*newest.folders, demo.folderSizes(allTiers, 0, true, {}, 0.04));
    EXPECT_EQ(newest.system, demo.systemFacts(allTiers, 0.04));

    for (const StorageSnapshot& snapshot : series) {
        const RuleMeasurement& disks = snapshot.measurements.find("libvirt.images")->second;
        // The logical size of the disk images stays at 64 GB in every snapshot, while the space
        // they take up follows the recipe's curve.
        EXPECT_EQ(disks.logicalBytes, 64'000'000'000);
        EXPECT_EQ(disks.allocatedBytes,
                  bytesAt(demo, "libvirt.images", DemoScenario::scanDays()[snapshot.id - 1]));
        // Linux keeps no files only in the cloud.
        for (const auto& [id, measurement] : snapshot.measurements)
            EXPECT_FALSE(measurement.cloudOnlyBytes) << id;
    }
}

TEST_F(DemoSnapshotHistoryTest, systemVersionChangesOnTheUpdateDays)
{
    const DemoScenario demo = standardScenario();
    const auto& days = DemoScenario::scanDays();
    // Looks a snapshot up by its scan day. The match is exact, which works because half-day values
    // have exact doubles; x must be one of the scan days, since otherwise the index would be one
    // past the end.
    const auto at = [&](double x) {
        const auto found = std::find(days.begin(), days.end(), x);
        return standardSeries()[static_cast<std::size_t>(found - days.begin())];
    };
    // Each pair of scans lies on either side of an update: one 75.2 days back falls between 75.5
    // and 75, one 7.25 days back between 7.5 and 7.
    EXPECT_EQ(at(75.5).osVersion, "12.11");
    EXPECT_EQ(at(75.5).osBuild, "6.1.0-37-amd64");
    EXPECT_EQ(at(75).osVersion, "12.12");
    EXPECT_EQ(at(7.5).osVersion, "13.1");
    EXPECT_EQ(at(7).osVersion, "13.2");
    EXPECT_EQ(at(7).osBuild, DemoScenario::systemInfo().osBuild);
}

TEST_F(DemoSnapshotHistoryTest, lostAccessRepeatsTheSizesOfTheDayBefore)
{
    const DemoScenario demo = standardScenario();
    // With false, full disk access is missing from 1.0 days back onwards.
    const auto series = demo.snapshots(1.0, false);
    ASSERT_EQ(series.size(), 181u);
    const std::vector<std::string> lostIDs{"ollama.models", "lmstudio.models",
                                           "browser.on-device-model"};

    for (std::size_t i = 0; i < series.size(); ++i) {
        const StorageSnapshot& snapshot = series[i];
        const double x = DemoScenario::scanDays()[i];
        // The boundary itself counts as lost, so the scans at 1.0, 0.5 and 0.04 are affected,
        // which is the count of 3 checked after the loop.
        const bool lost = x <= 1.0;
        EXPECT_EQ(snapshot.coverage.enabledTiers.contains(AccessTier::fullDiskAccess), !lost) << x;
        if (!lost) {
            EXPECT_TRUE(snapshot.coverage.skippedForAccess.empty());
            continue;
        }
        EXPECT_EQ(snapshot.coverage.skippedForAccess, lostIDs) << x;
        // The three lost recipes do not count as measured, 40 - 3 = 37, although they still have
        // an entry with a size.
        EXPECT_EQ(snapshot.coverage.measuredRuleCount, 37);
        for (const std::string& id : lostIDs) {
            const RuleMeasurement& m = snapshot.measurements.find(id)->second;
            // 1.5 days back is the last scan before the loss, and all three later snapshots repeat
            // its size instead of following the curve.
            EXPECT_EQ(m.allocatedBytes, bytesAt(demo, id, 1.5)) << id;
            EXPECT_TRUE(m.isCarriedForward) << id;
        }
        // A recipe that does not need the lost access is still measured at its own moment.
        EXPECT_EQ(snapshot.measurements.find("system.swap")->second.isCarriedForward, false);
        ASSERT_TRUE(snapshot.folders);
        EXPECT_EQ(snapshot.folders->unreadable,
                  (std::vector<std::string>{"Desktop", "Documents", "Pictures/Photos"}));
        ASSERT_TRUE(snapshot.system);
        // Without access the trash size is absent, not zero, so an unknown size cannot be mistaken
        // for an empty trash.
        EXPECT_FALSE(snapshot.system->trashBytes);
    }
    EXPECT_EQ(std::count_if(
                  series.begin(), series.end(),
                  [](const StorageSnapshot& s) { return !s.coverage.skippedForAccess.empty(); }),
              3);

    // Lost from before the first scan day: no earlier day to repeat, so each
    // recipe is measured at its own moment, still marked and skipped.
    const StorageSnapshot oldest = demo.snapshot(0, 90, 90, false, std::nullopt);
    EXPECT_FALSE(oldest.coverage.enabledTiers.contains(AccessTier::fullDiskAccess));
    const RuleMeasurement& studio = oldest.measurements.find("lmstudio.models")->second;
    EXPECT_EQ(studio.allocatedBytes, 2'800'000'000);
    EXPECT_TRUE(studio.isCarriedForward);
}

TEST_F(DemoSnapshotHistoryTest, recipesMissingFromTheSetAreLeftOutEverywhere)
{
    const DemoScenario demo(wednesdayNoon, rulesWithout({"libvirt.images", "huggingface.hub"}));
    const StorageSnapshot snapshot = demo.snapshot(180, 0.04, 0, true, std::nullopt);
    // Two of the 40 recipes are taken out of the rule set, which leaves 38.
    EXPECT_EQ(snapshot.measurements.size(), 38u);
    EXPECT_FALSE(snapshot.measurements.contains("libvirt.images"));
    EXPECT_EQ(snapshot.coverage.measuredRuleCount, 38);
    // The volume is the whole model's all the same.
    EXPECT_EQ(snapshot.volume, demo.volume(0.04, 0));
}

TEST_F(DemoSnapshotHistoryTest, scenarioChoicesReachEverySnapshot)
{
    const DemoScenario standard = standardScenario();
    DemoScenario huge = standardScenario();
    huge.setExtraSystemDataGigabytes(420);
    DemoScenario noGames = standardScenario();
    noGames.setHasGames(false);

    // The oldest scan, one from the middle at 40 days back, and the newest.
    for (const std::size_t position : {std::size_t{0}, std::size_t{100}, std::size_t{180}}) {
        const double x = DemoScenario::scanDays()[position];
        const StorageSnapshot base = standard.snapshot(position, x, 0, true, std::nullopt);

        const StorageSnapshot big = huge.snapshot(position, x, 0, true, std::nullopt);
        EXPECT_EQ(big.volume.totalBytes, 1'994'384'795'648);
        EXPECT_EQ(big.usedBytes(), base.usedBytes() + 420'000'000'000) << x;
        // The additional 420 GB raises used space but belongs to no recipe, so the classified
        // bytes do not move.
        EXPECT_EQ(big.coverage.classifiedBytes, base.coverage.classifiedBytes);
        EXPECT_EQ(big.system->startupAndUpdateBytes, 300'000'000);

        const StorageSnapshot plain = noGames.snapshot(position, x, 0, true, std::nullopt);
        EXPECT_TRUE(plain.system->games->entries.empty());
        EXPECT_FALSE(plain.folders->parts);
        // Without games the Steam folder still holds 6.4 GB of its own, and the folder sizes have
        // no parts to list.
        EXPECT_EQ(plain.folders->bytes.at(".local/share/Steam"), 6'400'000'000);
    }
    // The snapshot and the size model must reach the same used space by their separate calls.
    EXPECT_EQ(noGames.snapshot(180, 0.04, 0, true, std::nullopt).usedBytes(),
              noGames.volume(0.04, 0).usedBytes());
    EXPECT_EQ(noGames.volume(0, 0).usedBytes(), 455'210'000'000);
}

} // namespace
} // namespace korvane::demo_snapshot_history_test
