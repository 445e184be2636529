#include "intelligence/AICleanupMeasurement.h"

#include "intelligence/AppleIntelligenceCleanupPolicy.h"

namespace korvane {

AICleanupMeasurement AICleanupMeasurement::make(const AIStorageBreakdown& breakdown,
                                                std::optional<std::int64_t> availableBytes,
                                                bool coversCaches)
{
    AICleanupMeasurement measurement;
    measurement.cacheSizes = breakdown.cacheSizesByPath();
    if (!breakdown.hasUnmeasured(AIStorageKind::systemManaged)) {
        measurement.systemManagedBytes = breakdown.bytes(AIStorageKind::systemManaged);
    }
    measurement.availableBytes = availableBytes;
    measurement.coversCaches = coversCaches;
    return measurement;
}

AICleanupMeasurement AICleanupMeasurement::make(const AIStorageBreakdown& breakdown,
                                                const ScanResult& scan)
{
    return make(breakdown,
                scan.volume ? std::optional<std::int64_t>(scan.volume->availableBytes)
                            : std::nullopt,
                coversCachesRecipe(scan));
}

bool AICleanupMeasurement::coversCachesRecipe(const ScanResult& scan)
{
    const RuleScanResult* result = scan.result(AppleIntelligenceCleanupPolicy::recipeID);
    return result && (hasSize(result->status) || result->status == MeasurementStatus::notPresent);
}

} // namespace korvane
