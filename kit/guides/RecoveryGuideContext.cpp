/*
 * Gathers facts already collected elsewhere into one value and settles the volume name, from which
 * the guide generator builds its paths under /Volumes.
 */
#include "guides/RecoveryGuideContext.h"

namespace korvane {

RecoveryGuideContext RecoveryGuideContext::make(SystemInfo system, bool isAppleSilicon,
                                                std::optional<bool> fileVaultEnabled,
                                                std::optional<std::string> dataVolumeName,
                                                std::vector<AIAssetGroup> assetGroups,
                                                AIAvailability availability, Date generatedAt)
{
    RecoveryGuideContext context;
    context.system = std::move(system);
    context.isAppleSilicon = isAppleSilicon;
    context.fileVaultEnabled = fileVaultEnabled;
    // The presence test comes first because dereferencing an absent optional is undefined. Only a
    // zero-length name is replaced; one made of spaces is kept as given.
    context.dataVolumeName = dataVolumeName && !dataVolumeName->empty()
                                 ? std::move(*dataVolumeName)
                                 : std::string(defaultDataVolumeName);
    context.assetGroups = std::move(assetGroups);
    context.availability = std::move(availability);
    context.generatedAt = generatedAt;
    return context;
}

} // namespace korvane
