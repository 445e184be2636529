// System Data from the Linux system places: parts sized by their places on
// top of recipes, a total once the system and the applications are measured
// (without the other platform's figures), hidden home folders as app data
// rather than the user's files, and unknown places said so.

#include "timeline/SystemDataBreakdown.h"

#include "testing/HistoryBuilders.h"
#include "timeline/SystemDataChanges.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>

namespace korvane::system_data_breakdown_linux_test {
namespace {

using namespace korvane::testing;
using PartID = SystemDataBreakdown::PartID;
using Places = std::map<std::string, SystemPlaceFigure>;

SystemPlaceFigure sized(std::int64_t bytes)
{
    return {bytes, false, std::nullopt};
}

// 300 GB used: 20 GB of the system, 10 GB of Flatpak and AppImages, 5 GB of
// Docker, 2 GB in the Trash, 100 GB of the user's folders (".config" and
// ".cache" are not theirs). System Data: 300 - 5 - (10 + 100 + 2 + 20) = 163 GB.
StorageSnapshot linuxSnapshot(Date date, Places places)
{
    StorageSnapshot value =
        snapshot(date.secondsSince1970, 300 * GB,
                 {measurement("caches", StorageCategory::applicationCaches, 4 * GB)});
    value.coverage.enabledTiers = {AccessTier::standard, AccessTier::fullDiskAccess};
    value.folders = folders({{"Documents", 60 * GB},
                             {"Videos", 40 * GB},
                             {".config", 3 * GB},
                             {".cache", 5 * GB}});
    SystemFacts facts;
    facts.macOSBytes = 20 * GB;
    facts.startupAndUpdateBytes = 2 * GB;
    facts.swapBytes = 8 * GB;
    facts.spotlightBytes = GB;
    facts.trashBytes = 2 * GB;
    facts.trashIsPartial = false;
    facts.places = std::move(places);
    LocalSnapshotInfo snapshots;
    snapshots.timeMachineSnapshotDates = {date.addingSeconds(-3600)};
    snapshots.tools = {"timeshift"};
    snapshots.backupSnapshotBytes = 6 * GB;
    facts.localSnapshots = snapshots;
    value.system = facts;
    return value;
}

// The caches recipe measures ~/.cache/app, all of the fixture's ~/.cache
// (5 GB) but the search index (1 GB).
TimelineEngine cachesEngine()
{
    return TimelineEngine(
        std::vector{rule("caches", StorageCategory::applicationCaches, {"~/.cache/app"})});
}

Places standardPlaces()
{
    return {{"system.usr", sized(20 * GB)},        {"startup.boot", sized(2 * GB)},
            {"swap.files", sized(8 * GB)},         {"searchIndex.tracker", sized(GB)},
            {"logs.journal", sized(GB)},           {"downloads.apt", sized(2 * GB)},
            {"appData.config", sized(3 * GB)},     {"applications.flatpak", sized(8 * GB)},
            {"applications.appImages", sized(2 * GB)}, {"containers.docker", sized(5 * GB)}};
}

// ~/.wine (a hidden folder of 6 GB)
// is application data, named from the home's folder sizes: it comes out of
// what System Data leaves unexplained, and the total stays.
TEST(SystemDataBreakdownLinuxTest, placesSizeThePartsAndGiveATotal)
{
    const TimelineEngine engine = cachesEngine();
    const Date now = Date::fromSecondsSince1970(1'797'508'800);
    StorageSnapshot snapshot = linuxSnapshot(now, standardPlaces());
    snapshot.folders->bytes[".wine"] = 6 * GB;
    const SystemDataBreakdown breakdown = SystemDataBreakdown::parts(snapshot, std::nullopt, engine);
    ASSERT_EQ(breakdown.total, 163 * GB) << (breakdown.missingTotal ? rawValue(*breakdown.missingTotal) : "");
    const auto bytes = [&](PartID id) { return breakdown.part(id)->bytes; };
    EXPECT_EQ(bytes(PartID::timeMachineSnapshots), 6 * GB);
    EXPECT_EQ(bytes(PartID::spotlight), GB);
    EXPECT_EQ(bytes(PartID::swapAndSleep), 8 * GB);
    EXPECT_EQ(bytes(PartID::startupAndUpdates), 2 * GB);
    EXPECT_EQ(bytes(PartID::logsCachesAndTemporary), 5 * GB) << "the caches recipe and the journal";
    EXPECT_EQ(bytes(PartID::updateDownloads), 2 * GB);
    EXPECT_EQ(bytes(PartID::appData), 3 * GB + 6 * GB);
    EXPECT_EQ(bytes(PartID::notExplained), 163 * GB - (6 + 1 + 8 + 2 + 5 + 2 + 3 + 6) * GB);
    for (const auto& part : breakdown.inside) {
        if (part.id != PartID::notExplained) {
            EXPECT_TRUE(part.fromLinuxPlaces) << rawValue(part.id);
        }
    }
}

TEST(SystemDataBreakdownLinuxTest, unreadablePlacesAreUnknownWithTheirReasonNeverZero)
{
    const TimelineEngine engine = cachesEngine();
    const Date now = Date::fromSecondsSince1970(1'797'508'800);
    Places places = standardPlaces();
    places["logs.journal"] = {std::nullopt, false, SystemPlaceProblem::needsHelper};
    places["downloads.apt"] = {std::nullopt, false, SystemPlaceProblem::needsHelper};
    places["applications.flatpak"] = {std::nullopt, false, SystemPlaceProblem::needsHelper};
    const SystemDataBreakdown breakdown =
        SystemDataBreakdown::parts(linuxSnapshot(now, places), std::nullopt, engine);
    const auto* logs = breakdown.part(PartID::logsCachesAndTemporary);
    EXPECT_EQ(logs->bytes, 4 * GB);
    EXPECT_TRUE(logs->isPartial);
    EXPECT_EQ(logs->problem, SystemPlaceProblem::needsHelper);
    const auto* downloads = breakdown.part(PartID::updateDownloads);
    ASSERT_NE(downloads, nullptr) << "shown, not dropped";
    EXPECT_EQ(downloads->bytes, std::nullopt);
    EXPECT_EQ(downloads->problem, SystemPlaceProblem::needsHelper);
    // Part of the applications unread: the total still stands on what was read.
    EXPECT_TRUE(breakdown.total);

    // Applications that could not be read at all leave the total unknown;
    // a computer without any such applications has 0 bytes of them.
    places["applications.appImages"] = {std::nullopt, false, SystemPlaceProblem::unreadable};
    EXPECT_EQ(SystemDataBreakdown::parts(linuxSnapshot(now, places), std::nullopt, engine)
                  .missingTotal,
              SystemDataBreakdown::MissingTotal::notMeasuredYet);
    places.erase("applications.flatpak");
    places.erase("applications.appImages");
    EXPECT_EQ(SystemDataBreakdown::parts(linuxSnapshot(now, places), std::nullopt, engine).total,
              173 * GB);
}

TEST(SystemDataBreakdownLinuxTest, placeAndSnapshotChangesAreRecordedAsKnown)
{
    const TimelineEngine engine = cachesEngine();
    const Date start = Date::fromSecondsSince1970(1'797'508'800);
    Places later = standardPlaces();
    later["logs.journal"] = sized(3 * GB);
    StorageSnapshot before = linuxSnapshot(start, standardPlaces());
    StorageSnapshot after = linuxSnapshot(start.addingSeconds(86'400), later);
    after.system->localSnapshots->backupSnapshotBytes = 9 * GB;
    const std::vector<StorageSnapshot> history{before, after};
    const SystemDataChanges changes = SystemDataChanges::make(history, start, engine);
    ASSERT_TRUE(changes.change(PartID::logsCachesAndTemporary));
    EXPECT_EQ(changes.change(PartID::logsCachesAndTemporary)->netBytes, 2 * GB);
    ASSERT_TRUE(changes.change(PartID::timeMachineSnapshots));
    EXPECT_EQ(changes.change(PartID::timeMachineSnapshots)->netBytes, 3 * GB);
    EXPECT_FALSE(changes.change(PartID::timeMachineSnapshots)->isLikely) << "measured, not guessed";
}

// Backup snapshots whose list could not be read keep their part, with no
// size and the reason; a size that is only a lower bound is partial, says
// why, and tells no change.
TEST(SystemDataBreakdownLinuxTest, snapshotsOfUnknownOrLowerBoundSizeSaySoAndTellNoChange)
{
    const TimelineEngine engine = cachesEngine();
    const Date start = Date::fromSecondsSince1970(1'797'508'800);
    StorageSnapshot unread = linuxSnapshot(start, standardPlaces());
    unread.system->localSnapshots.reset();
    unread.system->unlistedSnapshots = SystemPlaceProblem::needsHelper;
    const SystemDataBreakdown unknownParts = SystemDataBreakdown::parts(unread, std::nullopt, engine);
    const auto* part = unknownParts.part(PartID::timeMachineSnapshots);
    ASSERT_NE(part, nullptr) << "said, not left out";
    EXPECT_EQ(part->bytes, std::nullopt);
    EXPECT_EQ(part->snapshotCount, std::nullopt);
    EXPECT_EQ(part->problem, SystemPlaceProblem::needsHelper);
    EXPECT_TRUE(part->fromLinuxPlaces);

    StorageSnapshot before = linuxSnapshot(start, standardPlaces());
    StorageSnapshot after = linuxSnapshot(start.addingSeconds(86'400), standardPlaces());
    for (StorageSnapshot* snapshot : {&before, &after}) {
        snapshot->system->localSnapshots->backupSnapshotBytesArePartial = true;
        snapshot->system->localSnapshots->sizeProblem = SystemPlaceProblem::sharedBetweenSnapshots;
    }
    after.system->localSnapshots->backupSnapshotBytes = 9 * GB;
    const SystemDataBreakdown atLeastParts = SystemDataBreakdown::parts(after, std::nullopt, engine);
    const auto* atLeast = atLeastParts.part(PartID::timeMachineSnapshots);
    ASSERT_NE(atLeast, nullptr);
    EXPECT_EQ(atLeast->bytes, 9 * GB);
    EXPECT_TRUE(atLeast->isPartial);
    EXPECT_EQ(atLeast->problem, SystemPlaceProblem::sharedBetweenSnapshots);
    const std::vector<StorageSnapshot> history{before, after};
    const SystemDataChanges changes = SystemDataChanges::make(history, start, engine);
    const auto* change = changes.change(PartID::timeMachineSnapshots);
    EXPECT_TRUE(change == nullptr || change->isLikely) << "no measured change from lower bounds";
}

// A reading that sizes each backup tool apart is a part per tool, in place
// of the kinds' parts: snapper's, which its own quota group holds, exact with
// no reason and its measured change; Timeshift's a lower bound with its
// reason and no measured change. Both count in System Data.
TEST(SystemDataBreakdownLinuxTest, eachBackupToolIsAPartExactWhereAGroupHoldsItsSnapshots)
{
    const TimelineEngine engine = cachesEngine();
    const Date start = Date::fromSecondsSince1970(1'797'508'800);
    using Tool = LocalSnapshotInfo::ToolSnapshots;
    const auto byTool = [&](StorageSnapshot snapshot, std::int64_t snapperBytes) {
        LocalSnapshotInfo& local = *snapshot.system->localSnapshots;
        local.backupSnapshotBytes.reset();
        local.tools = {"snapper", "timeshift"};
        local.systemUpdateSnapshotCount = 2;
        local.timeshift = Tool{.count = 3,
                               .newest = start.addingSeconds(-3600),
                               .bytes = 2 * GB,
                               .bytesArePartial = true,
                               .sizeProblem = SystemPlaceProblem::sharedBetweenSnapshots};
        local.snapper = Tool{.count = 3, .updateCount = 2, .newest = start, .bytes = snapperBytes};
        return snapshot;
    };
    const StorageSnapshot before = byTool(linuxSnapshot(start, standardPlaces()), 4 * GB);
    const StorageSnapshot after =
        byTool(linuxSnapshot(start.addingSeconds(86'400), standardPlaces()), 5 * GB);
    const SystemDataBreakdown breakdown = SystemDataBreakdown::parts(after, std::nullopt, engine);
    EXPECT_EQ(breakdown.part(PartID::timeMachineSnapshots), nullptr);
    EXPECT_EQ(breakdown.part(PartID::updateSnapshots), nullptr);
    const auto* timeshift = breakdown.part(PartID::timeshiftSnapshots);
    const auto* snapper = breakdown.part(PartID::snapperSnapshots);
    ASSERT_NE(timeshift, nullptr);
    ASSERT_NE(snapper, nullptr);
    EXPECT_EQ(timeshift->bytes, 2 * GB);
    EXPECT_TRUE(timeshift->isPartial);
    EXPECT_EQ(timeshift->problem, SystemPlaceProblem::sharedBetweenSnapshots);
    EXPECT_EQ(timeshift->snapshotCount, 3);
    EXPECT_EQ(snapper->bytes, 5 * GB);
    EXPECT_FALSE(snapper->isPartial);
    EXPECT_EQ(snapper->problem, std::nullopt);
    EXPECT_EQ(snapper->snapshotCount, 3);
    EXPECT_EQ(snapper->updateSnapshotCount, 2);
    EXPECT_EQ(snapper->latestSnapshot, start);
    const SystemDataBreakdown alone = SystemDataBreakdown::parts(
        linuxSnapshot(start.addingSeconds(86'400), standardPlaces()), std::nullopt, engine);
    EXPECT_EQ(breakdown.namedBytes() - alone.namedBytes(), 2 * GB + 5 * GB - 6 * GB)
        << "both tools' figures in place of the one backup figure";

    const std::vector<StorageSnapshot> history{before, after};
    const SystemDataChanges changes = SystemDataChanges::make(history, start, engine);
    ASSERT_TRUE(changes.change(PartID::snapperSnapshots));
    EXPECT_EQ(changes.change(PartID::snapperSnapshots)->netBytes, GB);
    EXPECT_FALSE(changes.change(PartID::snapperSnapshots)->isLikely);
    EXPECT_EQ(changes.change(PartID::timeshiftSnapshots), nullptr);
    EXPECT_EQ(changes.change(PartID::timeMachineSnapshots), nullptr);
}

} // namespace
} // namespace korvane::system_data_breakdown_linux_test
