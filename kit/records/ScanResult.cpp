#include "records/ScanResult.h"

#include "support/CheckedNumber.h"

namespace korvane {

const RuleScanResult* ScanResult::result(std::string_view ruleID) const
{
    for (const auto& result : ruleResults) {
        if (result.rule.id == ruleID) {
            return &result;
        }
    }
    return nullptr;
}

std::int64_t ScanResult::classifiedBytes() const
{
    std::int64_t total = 0;
    for (const auto& result : ruleResults) {
        if (hasSize(result.status) && result.rule.probe != ProbeKind::purgeable &&
            result.rule.probe != ProbeKind::unclassifiedRemainder) {
            total = saturatingAdd(total, result.measurement.allocatedBytes);
        }
    }
    return total;
}

ScanCoverage ScanResult::coverage() const
{
    ScanCoverage coverage;
    coverage.enabledTiers = enabledTiers;
    for (const auto& result : ruleResults) {
        switch (result.status) {
        case MeasurementStatus::partial:
            ++coverage.partialRuleCount;
            ++coverage.measuredRuleCount;
            break;
        case MeasurementStatus::measured:
        case MeasurementStatus::notPresent:
            ++coverage.measuredRuleCount;
            break;
        case MeasurementStatus::accessDenied:
        case MeasurementStatus::skippedForAccess:
            coverage.skippedForAccess.push_back(result.rule.id);
            break;
        case MeasurementStatus::skippedForCost:
        case MeasurementStatus::notMeasurable:
        case MeasurementStatus::failed:
            break;
        }
    }
    coverage.classifiedBytes = classifiedBytes();
    if (volume) {
        coverage.usedBytes = volume->usedBytes();
    }
    return coverage;
}

} // namespace korvane
