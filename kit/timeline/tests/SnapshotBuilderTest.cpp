/*
 * Checks how SnapshotBuilder::snapshot reduces a finished scan, with an optional previous
 * snapshot, to the figures that are stored. The helpers result and scan build the input; each test
 * then varies a status, a probe or the previous snapshot. A recipe's status decides its path:
 * measured figures are stored, an absent recipe is stored as zeros, and one that could not be
 * measured may take over its earlier size, marked as carried forward. The previous snapshot goes
 * in as a pointer, and null stands for a first scan.
 */
#include "timeline/SnapshotBuilder.h"

#include "testing/HistoryBuilders.h"

#include <gtest/gtest.h>

namespace korvane::snapshot_builder_test {
namespace {

using namespace korvane::testing;

// Builds a recipe result whose figures all differ, so that a builder reading the wrong field fails
// a test. With 5 bytes and 3 items it holds 5 allocated, 6 logical and a count of 999 that must
// not turn up in a snapshot.
RuleScanResult result(ClassificationRule recipe, MeasurementStatus status, std::int64_t bytes = 0,
                      std::size_t itemCount = 0)
{
    RuleScanResult value;
    value.rule = std::move(recipe);
    value.status = status;
    value.measurement.logicalBytes = bytes + 1; // tells logical from allocated
    value.measurement.allocatedBytes = bytes;
    value.measurement.itemCount = 999; // the stored count comes from the items instead
    value.items.resize(itemCount);
    return value;
}

ScanResult scan(double finishedAt, std::vector<RuleScanResult> results = {})
{
    ScanResult value;
    value.kind = ScanKind::full;
    value.finishedAt = at(finishedAt);
    // Only the volume figures are borrowed from the helper's snapshot; its date of 0 is not used.
    // They have to be present, because without them the builder returns nothing and the tests
    // could not reach the measurements.
    value.volume = snapshot(0).volume;
    value.system.osVersion = "15.1";
    value.system.osBuild = "24B83";
    value.enabledTiers = {AccessTier::standard};
    value.ruleResults = std::move(results);
    return value;
}

TEST(SnapshotBuilderTest, noVolumeFiguresGiveNoSnapshot)
{
    // The volume is the one thing taken away from an otherwise complete scan, so the empty result
    // can have no other cause.
    ScanResult withoutVolume = scan(start);
    withoutVolume.volume.reset();
    EXPECT_FALSE(SnapshotBuilder::snapshot(withoutVolume, nullptr));
}

TEST(SnapshotBuilderTest, copiesTheScanFigures)
{
    ScanResult finished =
        scan(start, {result(rule("a", StorageCategory::logs), MeasurementStatus::partial, 5)});
    finished.folders = folders({{"Movies", 10 * GB}});
    const auto built = SnapshotBuilder::snapshot(finished, nullptr);
    ASSERT_TRUE(built);
    // The id is still 0 here, as the builder gives the snapshot no row number of its own.
    EXPECT_EQ(built->id, 0);
    EXPECT_EQ(built->date, at(start));
    EXPECT_EQ(built->kind, ScanKind::full);
    EXPECT_EQ(built->volume, *finished.volume);
    EXPECT_EQ(built->osVersion, "15.1");
    EXPECT_EQ(built->osBuild, "24B83");
    EXPECT_EQ(built->coverage, finished.coverage());
    EXPECT_EQ(built->folders, finished.folders);
    // System facts exist even without a previous snapshot; just the single figures in them are
    // empty. Code that reads them has to test both levels.
    ASSERT_TRUE(built->system);
    EXPECT_FALSE(built->system->spotlightBytes); // a first snapshot knows neither
    EXPECT_FALSE(built->system->appsBytes);
}

TEST(SnapshotBuilderTest, storesWhatTheScanMeasured)
{
    ClassificationRule runtimes = rule("runtimes", StorageCategory::developer);
    runtimes.subjectsArePublic = true;
    // Three items, 7 GB allocated and 7 GB + 1 logical: the expected measurement below has to
    // repeat these three numbers and not the 999 from the helper.
    RuleScanResult measured = result(runtimes, MeasurementStatus::measured, 7 * GB, 3);
    measured.subjects = {"iOS 17.5", "iOS 18.0"};
    measured.measurement.cloudOnlyBytes = 2 * GB;

    // This recipe leaves subjectsArePublic unset, so the document name must be dropped while size
    // and item count are kept. Its partial status is stored like a full measurement and is not
    // replaced by an earlier size.
    RuleScanResult privateSubjects = result(rule("mail", StorageCategory::mailAndMessages),
                                            MeasurementStatus::partial, 4 * GB, 2);
    privateSubjects.subjects = {"Letter to my bank.pdf"};
    privateSubjects.measurement.cloudOnlyBytes = 0;

    // The 9 GB, 4 items and 1 GB of cloud-only bytes are there to be ignored: a recipe that is not
    // present is stored with zeros. The entry itself matters, since a later comparison can then
    // see a size of 0 instead of no measurement.
    RuleScanResult missing =
        result(rule("gone", StorageCategory::logs), MeasurementStatus::notPresent, 9 * GB, 4);
    missing.measurement.cloudOnlyBytes = 1 * GB;

    const auto built =
        SnapshotBuilder::snapshot(scan(start, {measured, privateSubjects, missing}), nullptr);
    ASSERT_TRUE(built);
    ASSERT_EQ(built->measurements.size(), 3u);

    RuleMeasurement expected = measurement("runtimes", StorageCategory::developer, 7 * GB);
    expected.ownerID = "owner.runtimes";
    expected.logicalBytes = 7 * GB + 1;
    expected.itemCount = 3;
    expected.subjects = {"iOS 17.5", "iOS 18.0"};
    expected.cloudOnlyBytes = 2 * GB;
    EXPECT_EQ(built->measurements.at("runtimes"), expected);

    const RuleMeasurement& mail = built->measurements.at("mail");
    EXPECT_EQ(mail.allocatedBytes, 4 * GB);
    EXPECT_EQ(mail.itemCount, 2);
    EXPECT_TRUE(mail.subjects.empty())
        << "subjects of a recipe that keeps them private are not stored";
    EXPECT_FALSE(mail.cloudOnlyBytes) << "0 cloud-only bytes are stored as none";

    const RuleMeasurement& gone = built->measurements.at("gone");
    EXPECT_EQ(gone.logicalBytes, 0);
    EXPECT_EQ(gone.allocatedBytes, 0);
    EXPECT_EQ(gone.itemCount, 0);
    EXPECT_FALSE(gone.isCarriedForward);
    EXPECT_FALSE(gone.cloudOnlyBytes);
}

TEST(SnapshotBuilderTest, wholeDiskProbesAreNeverStoredAsRecipeSizes)
{
    // The previous snapshot holds sizes for two of the probes and is only a day old. An ordinary
    // recipe skipped for access would be carried forward from it, so purge shows that the
    // exclusion comes before the carrying.
    const StorageSnapshot previous =
        snapshot(start - day, 500 * GB,
                 {measurement("snaps", StorageCategory::systemManaged, GB),
                  measurement("purge", StorageCategory::systemManaged, GB)});
    const auto built = SnapshotBuilder::snapshot(
        scan(start,
             {result(rule("snaps", StorageCategory::systemManaged, {}, ProbeKind::localSnapshots),
                     MeasurementStatus::measured, 5 * GB),
              result(rule("purge", StorageCategory::systemManaged, {}, ProbeKind::purgeable),
                     MeasurementStatus::skippedForAccess),
              result(
                  rule("rest", StorageCategory::unclassified, {}, ProbeKind::unclassifiedRemainder),
                  MeasurementStatus::measured, 80 * GB)}),
        &previous);
    ASSERT_TRUE(built);
    EXPECT_TRUE(built->measurements.empty());
}

TEST(SnapshotBuilderTest, carriesForwardWhatItCouldNotMeasure)
{
    // The span is read from the builder, so these cases follow it when it changes. Its end is
    // exclusive: one second less is still carried, the exact span is not. Missing access is
    // treated apart from cost, and both access cases are carried after 30 days.
    constexpr double span = SnapshotBuilder::carryForwardSpan;
    struct Case {
        const char* name;
        MeasurementStatus status;
        double age; // seconds between the previous snapshot and the scan's end
        bool carried;
    };
    const Case cases[] = {
        {"no access, a month old", MeasurementStatus::accessDenied, 30 * day, true},
        {"skipped for access, a month old", MeasurementStatus::skippedForAccess, 30 * day, true},
        {"skipped for cost, just inside the span", MeasurementStatus::skippedForCost, span - 1,
         true},
        {"skipped for cost, exactly the span", MeasurementStatus::skippedForCost, span, false},
        {"failed, past the span", MeasurementStatus::failed, span + 1, false},
        {"not measurable, a day old", MeasurementStatus::notMeasurable, day, true},
    };
    // The earlier size has another category than the recipe scanned below, and its own subjects,
    // cloud-only bytes and count. A builder that mixed the old size with fields of the new result
    // would fail the comparison.
    RuleMeasurement earlier = measurement("caches", StorageCategory::applicationCaches, 3 * GB);
    earlier.subjects = {"kept"};
    earlier.cloudOnlyBytes = 5;
    earlier.itemCount = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StorageSnapshot previous = snapshot(start - c.age, 500 * GB, {earlier});
        // The 99 bytes belong to a result whose status says it was not measured, so they must not
        // appear in either branch.
        const auto built = SnapshotBuilder::snapshot(
            scan(start, {result(rule("caches", StorageCategory::logs), c.status, 99)}), &previous);
        ASSERT_TRUE(built);
        // A size that is too old leaves no entry at all. Storing 0 instead would look like a
        // recipe that had been emptied.
        if (!c.carried) {
            EXPECT_FALSE(built->measurements.contains("caches"));
            continue;
        }
        RuleMeasurement expected = earlier; // as stored, category included
        expected.isCarriedForward = true;
        ASSERT_TRUE(built->measurements.contains("caches"));
        EXPECT_EQ(built->measurements.at("caches"), expected);
    }
}

TEST(SnapshotBuilderTest, carriesNothingWithoutAnEarlierSize)
{
    const StorageSnapshot previous =
        snapshot(start - day, 500 * GB, {measurement("other", StorageCategory::logs, 1)});
    const ScanResult denied = scan(
        start, {result(rule("caches", StorageCategory::logs), MeasurementStatus::accessDenied)});
    // Both ways of having no earlier size are covered: no previous snapshot, and a previous one
    // that knows only another recipe. Reading through the result is possible because the scan has
    // volume figures.
    EXPECT_TRUE(SnapshotBuilder::snapshot(denied, nullptr)->measurements.empty());
    EXPECT_TRUE(SnapshotBuilder::snapshot(denied, &previous)->measurements.empty());
}

TEST(SnapshotBuilderTest, theLaterResultOfARecipeWins)
{
    const auto built = SnapshotBuilder::snapshot(
        scan(start,
             {result(rule("a", StorageCategory::logs), MeasurementStatus::measured, 1 * GB),
              result(rule("a", StorageCategory::logs), MeasurementStatus::measured, 2 * GB)}),
        nullptr);
    // Measurements are keyed by recipe id, so two results for one id leave a single entry: 2 GB,
    // neither the first value nor the sum of 3 GB.
    ASSERT_TRUE(built);
    EXPECT_EQ(built->measurements.at("a").allocatedBytes, 2 * GB);
}

TEST(SnapshotBuilderTest, systemFactsFollowThePreviousSnapshot)
{
    // The scan carries none of these three figures. Spotlight and application sizes are therefore
    // taken from the previous snapshot, while the Trash stays empty, because an old Trash size
    // would distort a comparison that relies on how it changed.
    StorageSnapshot previous = snapshot(start - day);
    previous.system = SystemFacts{};
    previous.system->spotlightBytes = 3 * GB;
    previous.system->appsBytes = 40 * GB;
    previous.system->trashBytes = 9 * GB; // measured by every scan, never copied
    const auto built = SnapshotBuilder::snapshot(scan(start), &previous);
    ASSERT_TRUE(built && built->system);
    EXPECT_EQ(built->system->spotlightBytes, 3 * GB);
    EXPECT_EQ(built->system->appsBytes, 40 * GB);
    EXPECT_FALSE(built->system->trashBytes);
}

} // namespace
} // namespace korvane::snapshot_builder_test
