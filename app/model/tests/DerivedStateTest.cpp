#include "model/DerivedState.h"

#include "intelligence/AppleIntelligenceCleanupPolicy.h"

#include <gtest/gtest.h>

namespace korvane::app::derived_state_test {
namespace {

constexpr std::int64_t GB = 1'000'000'000;

ClassificationRule cachesRule(std::string id, std::string path)
{
    ClassificationRule rule;
    rule.id = std::move(id);
    rule.title = "Caches of " + rule.id;
    rule.owner = StorageOwner{"system", "The system", StorageOwner::Kind::system, {}};
    rule.category = StorageCategory::applicationCaches;
    rule.paths = {path};
    rule.targets = TargetMode::children;
    rule.allowedRoots = {path};
    rule.risk = SafetyLevel::safe;
    rule.confidence = Confidence::high;
    rule.cleanup.mechanism = CleanupMechanism::trash;
    return rule;
}

RuleScanResult measured(const ClassificationRule& rule, const std::string& url, std::int64_t bytes)
{
    RuleScanResult result;
    result.rule = rule;
    result.status = MeasurementStatus::measured;
    FindingItem item;
    item.url = url;
    item.label = "item";
    item.logicalBytes = bytes;
    item.allocatedBytes = bytes;
    item.status = MeasurementStatus::measured;
    item.isEligible = true;
    result.items = {item};
    result.measurement.allocatedBytes = bytes;
    result.measurement.logicalBytes = bytes;
    result.measurement.itemCount = 1;
    return result;
}

TEST(DerivedStateTest, theAppleIntelligenceCachesAreFoundButNeverPlanned)
{
    const ClassificationRule ai =
        cachesRule(std::string(AppleIntelligenceCleanupPolicy::recipeID), "~/.cache/ai");
    const ClassificationRule other = cachesRule("user.caches", "~/.cache/other");
    Ruleset ruleset;
    ruleset.rules = {ai, other};
    const RuleStore store(ruleset);

    ScanResult scan;
    scan.system.distributionName = "Debian GNU/Linux";
    scan.ruleResults = {measured(ai, "/home/u/.cache/ai/x", 3 * GB),
                        measured(other, "/home/u/.cache/other/y", 2 * GB)};
    DerivedState::ClassificationInputs inputs;
    inputs.ruleStore = &store;
    inputs.context.home = "/home/u";
    inputs.now = Date::fromSecondsSince1970(1'700'000'000);
    const DerivedState::Classified classified = DerivedState::classify(scan, inputs);

    std::vector<std::string> findingIDs;
    for (const StorageFinding& finding : classified.findings) {
        findingIDs.push_back(finding.rule.id);
    }
    EXPECT_EQ(findingIDs, (std::vector<std::string>{ai.id, other.id}));
    ASSERT_EQ(classified.plan.items.size(), 1u);
    EXPECT_EQ(classified.plan.items[0].finding.rule.id, other.id);
    for (const ExcludedFinding& excluded : classified.plan.excluded) {
        EXPECT_NE(excluded.finding.rule.id, ai.id);
    }
    EXPECT_EQ(classified.plan.generatedAt, inputs.now);
    // Without an inventory nothing is judged abandoned.
    EXPECT_TRUE(classified.orphanAssessments.empty());
}

} // namespace
} // namespace korvane::app::derived_state_test
