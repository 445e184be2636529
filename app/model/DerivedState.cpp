#include "model/DerivedState.h"

#include "cleanup/ClassificationEngine.h"
#include "cleanup/CleanupPlanner.h"
#include "intelligence/AppleIntelligenceCleanupPolicy.h"
#include "safety/OrphanDetective.h"

#include <algorithm>

namespace korvane::app::DerivedState {

Classified classify(const ScanResult& scan, const ClassificationInputs& inputs)
{
    const std::vector<ClassificationRule> noRules;
    const std::vector<ClassificationRule>& rules =
        inputs.ruleStore ? inputs.ruleStore->rules() : noRules;
    ClassificationEngine engine{rules, inputs.context};
    const std::vector<OrphanCandidate> candidates = engine.orphanCandidates(scan.ruleResults);

    OrphanDetective detective;
    if (inputs.ruleStore) {
        detective = OrphanDetective::fromRuleset(inputs.ruleStore->ruleset());
    }
    detective.minimumBytes = orphanMinimumBytes;
    detective.minimumAgeDays = orphanMinimumAgeDays;
    Classified result;
    if (inputs.inventory) {
        result.orphanAssessments = detective.assess(candidates, *inputs.inventory, inputs.now);
    }

    ClassificationContext context;
    context.system = scan.system;
    context.runningBundleIDs = inputs.runningBundleIDs;
    context.runningBundleIDsComplete = inputs.runningBundleIDsComplete;
    for (const OrphanAssessment& assessment : result.orphanAssessments) {
        context.orphanAssessments.try_emplace(assessment.candidate.url, assessment);
    }
    context.history = inputs.histories;
    context.now = inputs.now;
    result.findings = engine.classify(scan.ruleResults, context);

    std::vector<StorageFinding> planFindings;
    std::ranges::copy_if(result.findings, std::back_inserter(planFindings),
                         [](const StorageFinding& finding) {
                             return finding.rule.id != AppleIntelligenceCleanupPolicy::recipeID;
                         });
    CleanupPlanner planner;
    planner.minimumBytes = planMinimumBytes;
    planner.context = inputs.context;
    planner.maximumRecommendations = maximumRecommendations;
    planner.validator = inputs.validator;
    result.plan = planner.plan(planFindings, inputs.now);
    return result;
}

} // namespace korvane::app::DerivedState
