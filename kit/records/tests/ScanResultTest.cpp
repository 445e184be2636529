/*
 * Checks how a ScanResult sums up its rule results, as coverage, classified bytes and lookup by
 * id, and that a ScanUpdate holds either progress or the finished result. ruleResult() and
 * scanOf() fill in just the fields these answers depend on. Most tests build a scan by hand, ask
 * it for its coverage and compare the counts or the level that follows from them.
 */
#include "records/ScanResult.h"

#include "records/ScanUpdate.h"

#include <gtest/gtest.h>

namespace korvane::scan_result_test {
namespace {

using Status = MeasurementStatus;

// The default probe is one whose bytes count as classified; a test names another only when the
// bytes should be left out.
RuleScanResult ruleResult(std::string id, Status status, std::int64_t allocated,
                          ProbeKind probe = ProbeKind::directorySize)
{
    RuleScanResult result;
    result.rule.id = std::move(id);
    result.rule.probe = probe;
    result.status = status;
    result.measurement.allocatedBytes = allocated;
    return result;
}

// With the default tiers a scan can reach no more than limited coverage, so tests of the higher
// levels pass their own.
ScanResult scanOf(std::vector<RuleScanResult> results,
                  std::set<AccessTier> tiers = {AccessTier::standard})
{
    ScanResult scan;
    scan.enabledTiers = std::move(tiers);
    scan.ruleResults = std::move(results);
    return scan;
}

// Statuses whose bytes must not count carry 999, so a wrongly counted one shifts the sum. Only 100
// + 20 = 120 is classified: the 5000 and 7000 of the last two are left out for their probe, though
// both still count as measured.
TEST(ScanResultTest, coverageCountsEachStatusWhereItBelongs)
{
    // One result per status, plus recipes whose probe never counts as classified.
    ScanResult scan = scanOf(
        {
            ruleResult("measured", Status::measured, 100),
            ruleResult("partial", Status::partial, 20),
            ruleResult("absent", Status::notPresent, 999),
            ruleResult("denied", Status::accessDenied, 999),
            ruleResult("skipped.access", Status::skippedForAccess, 999),
            ruleResult("skipped.cost", Status::skippedForCost, 999),
            ruleResult("unmeasurable", Status::notMeasurable, 999),
            ruleResult("failed", Status::failed, 999),
            ruleResult("purgeable", Status::measured, 5000, ProbeKind::purgeable),
            ruleResult("remainder", Status::partial, 7000, ProbeKind::unclassifiedRemainder),
        },
        {AccessTier::standard, AccessTier::fullDiskAccess});
    scan.volume = VolumeStats{"Disk", 1000, 400, 400, 400, {}};

    const ScanCoverage coverage = scan.coverage();
    EXPECT_EQ(coverage.enabledTiers, scan.enabledTiers);
    EXPECT_EQ(coverage.measuredRuleCount, 5) << "measured, partial, notPresent and the two probes";
    // The partial remainder counts here too: its probe keeps it out of the bytes, not out of the
    // counts.
    EXPECT_EQ(coverage.partialRuleCount, 2);
    // A denied recipe is listed with those skipped for access, while one skipped for cost is not.
    EXPECT_EQ(coverage.skippedForAccess, (std::vector<std::string>{"denied", "skipped.access"}));
    EXPECT_EQ(coverage.classifiedBytes, 120);
    EXPECT_EQ(scan.classifiedBytes(), 120);
    // 1000 in total less 400 available.
    EXPECT_EQ(coverage.usedBytes, 600);
    EXPECT_EQ(coverage.level(), ScanCoverage::Level::extended);
}

TEST(ScanResultTest, coverageLevelFollowsTheScan)
{
    const std::set<AccessTier> fullAccess{AccessTier::standard, AccessTier::fullDiskAccess};
    struct Case {
        const char* name;
        ScanResult scan;
        ScanCoverage::Level level;
    };
    // Denied access and a partial result each lower full to extended. A recipe skipped for cost
    // does not, as it says nothing about access.
    const Case cases[] = {
        {"full access, all measured", scanOf({ruleResult("a", Status::measured, 1)}, fullAccess),
         ScanCoverage::Level::full},
        {"full access, one partial", scanOf({ruleResult("a", Status::partial, 1)}, fullAccess),
         ScanCoverage::Level::extended},
        {"full access, one denied", scanOf({ruleResult("a", Status::accessDenied, 1)}, fullAccess),
         ScanCoverage::Level::extended},
        {"full access, one skipped for cost",
         scanOf({ruleResult("a", Status::skippedForCost, 1)}, fullAccess),
         ScanCoverage::Level::full},
        {"standard only", scanOf({ruleResult("a", Status::measured, 1)}),
         ScanCoverage::Level::limited},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.scan.coverage().level(), c.level);
    }
}

TEST(ScanResultTest, withoutVolumeFiguresThereIsNoUsedBytesOrFraction)
{
    const ScanResult scan = scanOf({ruleResult("a", Status::measured, 500)});
    const ScanCoverage coverage = scan.coverage();
    // The figure must be absent and not 0, since without a volume the used space is unknown.
    EXPECT_FALSE(coverage.usedBytes);
    EXPECT_FALSE(coverage.classifiedFraction());
}

TEST(ScanResultTest, classifiedBytesSaturate)
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    // Two results of the largest value would overflow, which is undefined for signed integers; the
    // sum has to stop at the limit.
    const ScanResult scan =
        scanOf({ruleResult("a", Status::measured, max), ruleResult("b", Status::measured, max)});
    EXPECT_EQ(scan.classifiedBytes(), max);
}

TEST(ScanResultTest, resultForAnIdIsTheFirstWithThatId)
{
    const ScanResult scan =
        scanOf({ruleResult("a", Status::measured, 1), ruleResult("b", Status::measured, 2),
                ruleResult("a", Status::partial, 3)});
    // An assertion that ends the test, because the next line dereferences the pointer and an
    // unknown id gives null. Of the two results named "a" the first is returned, with 1 byte and
    // not 3.
    ASSERT_NE(scan.result("a"), nullptr);
    EXPECT_EQ(scan.result("a")->measurement.allocatedBytes, 1);
    EXPECT_EQ(scan.result("b")->id(), "b");
    EXPECT_EQ(scan.result("c"), nullptr);
    EXPECT_EQ(scan.result("A"), nullptr);
}

TEST(ScanUpdateTest, carriesEitherProgressOrTheResult)
{
    const ScanUpdate progress =
        ScanUpdate::progress(ScanProgress{0.5, 1, 2, "Reading disk capacity", 10});
    ASSERT_NE(progress.progressValue(), nullptr);
    EXPECT_EQ(progress.progressValue()->completedRules, 1);
    EXPECT_EQ(progress.result(), nullptr);
    EXPECT_FALSE(progress.isFinished());

    std::promise<std::optional<FolderSizes>> folders;
    ScanResult scan = scanOf({ruleResult("a", Status::measured, 1)});
    // share() gives a future that can be copied, with the copies all waiting on the same promise.
    // The sizes can thus be delivered after the scan has moved into the update.
    scan.pendingFolders = folders.get_future().share();
    ScanUpdate finished = ScanUpdate::finished(std::move(scan));
    ASSERT_TRUE(finished.isFinished());
    EXPECT_EQ(finished.progressValue(), nullptr);

    // The pending folder sizes arrive through the copy the update carries.
    folders.set_value(FolderSizes{{{"Documents", 4096}}, {}});
    // get() blocks until the promise is fulfilled, so on this single thread set_value() has to
    // come first.
    const auto arrived = finished.result()->pendingFolders->get();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->bytes.at("Documents"), 4096);
}

} // namespace
} // namespace korvane::scan_result_test
