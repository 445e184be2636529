#include "cleanup/ClassificationEngine.h"

#include "paths/PathTemplate.h"
#include "paths/PathText.h"
#include "safety/SafetyEngine.h"
#include "support/Localized.h"

#include <algorithm>
#include <tuple>

namespace korvane {

namespace {

bool mayHoldAbandonedData(const ClassificationRule& rule)
{
    return rule.orphanCheck || rule.probe == ProbeKind::librarySurvey;
}

bool isGeneralRule(const ClassificationRule& rule)
{
    return rule.priority < 0 && std::ranges::any_of(rule.paths, [](const std::string& path) {
               return PathTemplate{path}.hasWildcards();
           });
}

StorageFinding abandonedFinding(const RuleScanResult& result, const FindingItem& item,
                                const OrphanAssessment& assessment,
                                const ClassificationContext& context,
                                const SafetyEngine& safetyEngine)
{
    StorageFinding finding;
    finding.id = "orphan:" + item.url;
    finding.rule = result.rule;
    finding.title = OrphanCandidate::leftoverTitle(result.rule.itemNoun, assessment.ownerName);
    finding.owner.id = assessment.bundleID ? *assessment.bundleID : "orphan." + item.label;
    finding.owner.name = assessment.ownerName;
    finding.owner.kind = StorageOwner::Kind::application;
    if (assessment.bundleID) {
        finding.owner.bundleIDs = {*assessment.bundleID};
    }
    finding.category = StorageCategory::orphanedData;
    finding.status = item.status;
    finding.measurement.logicalBytes = item.logicalBytes;
    finding.measurement.allocatedBytes = item.allocatedBytes;
    finding.measurement.itemCount = 1;
    finding.measurement.newestModification = item.modified;
    finding.items = {item};
    finding.safety =
        safetyEngine.assess(result.rule, item.status, finding.measurement, context.runningBundleIDs,
                            &assessment, context.runningBundleIDsComplete);
    finding.history = RuleHistory::empty();
    finding.orphan = assessment;
    finding.attributionConfidence = assessment.confidence;
    for (const Evidence& evidence : assessment.evidence) {
        finding.confidenceNotes.push_back(evidence.text);
    }
    return finding;
}

} // namespace

std::vector<StorageFinding>
ClassificationEngine::classify(std::span<const RuleScanResult> ruleResults,
                               const ClassificationContext& context) const
{
    const SafetyEngine safetyEngine{context.system};
    std::vector<StorageFinding> findings;
    for (const RuleScanResult& result : ruleResults) {
        switch (result.status) {
        case MeasurementStatus::notPresent:
        case MeasurementStatus::skippedForAccess:
        case MeasurementStatus::skippedForCost:
        case MeasurementStatus::failed:
            continue;
        case MeasurementStatus::measured:
        case MeasurementStatus::partial:
        case MeasurementStatus::accessDenied:
        case MeasurementStatus::notMeasurable:
            break;
        }
        const ClassificationRule& rule = result.rule;
        SizeMeasurement measurement = result.measurement;
        std::vector<FindingItem> items;
        for (const FindingItem& item : result.items) {
            const auto assessment = mayHoldAbandonedData(rule)
                                        ? context.orphanAssessments.find(item.url)
                                        : context.orphanAssessments.end();
            const bool abandoned =
                assessment != context.orphanAssessments.end() &&
                assessment->second.verdict == OrphanAssessment::Verdict::likelyAbandoned &&
                assessment->second.confidence != Confidence::low;
            if (!abandoned) {
                items.push_back(item);
                continue;
            }
            findings.push_back(
                abandonedFinding(result, item, assessment->second, context, safetyEngine));
            measurement.subtract(item.allocatedBytes, item.logicalBytes);
        }

        if (measurement.allocatedBytes <= 0 && result.status != MeasurementStatus::notMeasurable &&
            result.status != MeasurementStatus::accessDenied) {
            continue;
        }
        StorageFinding finding;
        finding.id = rule.id;
        finding.rule = rule;
        finding.title = rule.title;
        finding.owner = rule.owner;
        finding.category = rule.category;
        finding.status = result.status;
        finding.measurement = measurement;
        finding.items = std::move(items);
        finding.subjects = result.subjects;
        finding.note = result.note;
        finding.safety =
            safetyEngine.assess(rule, result.status, measurement, context.runningBundleIDs, nullptr,
                                context.runningBundleIDsComplete);
        if (rule.probe == ProbeKind::librarySurvey) {
            finding.safety.level = SafetyLevel::unknown;
            finding.safety.automaticCleanupAllowed = false;
            finding.safety.reasons = {
                localized("These folders belong to installed apps or couldn't be attributed to an "
                          "app. Korvane doesn't recommend removing them.",
                          "")};
        }
        const auto history = context.history.find(rule.id);
        finding.history = history != context.history.end() ? history->second : RuleHistory::empty();
        finding.attributionConfidence = rule.confidence;
        if (isGeneralRule(rule)) {
            if (finding.attributionConfidence == Confidence::high) {
                finding.attributionConfidence = Confidence::medium;
            }
            finding.confidenceNotes.push_back(localized(
                "Matched by a general location rule rather than a specific app recipe.", ""));
        }
        if (rule.attribution == AttributionKind::inferred) {
            finding.confidenceNotes.push_back(
                localized("Ownership is inferred, not confirmed by the system.", ""));
        }
        findings.push_back(std::move(finding));
    }
    std::ranges::stable_sort(findings, [](const StorageFinding& a, const StorageFinding& b) {
        return a.measurement.allocatedBytes > b.measurement.allocatedBytes;
    });
    return findings;
}

std::vector<OrphanCandidate>
ClassificationEngine::orphanCandidates(std::span<const RuleScanResult> ruleResults) const
{
    std::vector<OrphanCandidate> candidates;
    for (const RuleScanResult& result : ruleResults) {
        if (!mayHoldAbandonedData(result.rule) || !hasSize(result.status)) {
            continue;
        }
        for (const FindingItem& item : result.items) {
            if (!hasSize(item.status) || !item.isEligible) {
                continue;
            }
            OrphanCandidate candidate;
            candidate.url = item.url;
            candidate.ruleID = result.rule.id;
            candidate.allocatedBytes = item.allocatedBytes;
            candidate.lastModified = item.modified;
            if (!result.rule.owner.bundleIDs.empty()) {
                candidate.declaredOwner = result.rule.owner;
            }
            candidate.itemNoun = result.rule.itemNoun.value_or("folder");
            candidates.push_back(std::move(candidate));
        }
    }
    return candidates;
}

std::optional<Classification> ClassificationEngine::classification(std::string_view path) const
{
    const std::vector<std::string> components = pathComponents(path);
    std::string parent;
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        parent += "/" + components[i];
    }
    if (parent.empty()) {
        parent = "/";
    }

    std::optional<Classification> best;
    std::tuple<std::int64_t, int, int> bestKey{};
    for (const ClassificationRule& rule : rules) {
        for (const std::string& raw : rule.paths) {
            const PathTemplate pathTemplate{raw};
            const int score = pathTemplate.specificity(context);
            std::optional<std::tuple<Classification::Relation, int, int>> candidate;
            if (rule.targets == TargetMode::children && !components.empty() &&
                pathTemplate.matches(parent, context)) {
                candidate = std::make_tuple(Classification::Relation::item, 1, score + 1);
            } else if (rule.targets == TargetMode::item && pathTemplate.matches(path, context)) {
                candidate = std::make_tuple(Classification::Relation::item, 1, score);
            } else if (const auto depth = pathTemplate.matchedAncestorDepth(path, context);
                       depth && *depth < components.size()) {
                candidate = std::make_tuple(Classification::Relation::inside, 0, score);
            }
            if (!candidate) {
                continue;
            }
            const auto [relation, exact, candidateScore] = *candidate;
            const std::tuple<std::int64_t, int, int> key{rule.priority, candidateScore, exact};
            if (best && !(key > bestKey)) {
                continue;
            }
            Confidence confidence = rule.confidence;
            if (rule.priority < 0 && pathTemplate.hasWildcards() &&
                confidence == Confidence::high) {
                confidence = Confidence::medium;
            }
            best = Classification{rule, raw, relation, confidence};
            bestKey = key;
        }
    }
    return best;
}

} // namespace korvane
