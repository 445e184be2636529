#include "records/PermissionState.h"

namespace korvane {

std::set<AccessTier> PermissionState::enabledTiers() const
{
    std::set<AccessTier> tiers{AccessTier::standard};
    if (fullDiskAccess == PermissionStatus::granted) {
        tiers.insert({AccessTier::downloads, AccessTier::appData, AccessTier::fullDiskAccess});
    }
    if (downloadsAccess == PermissionStatus::granted) {
        tiers.insert(AccessTier::downloads);
    }
    if (appDataEnabled) {
        tiers.insert(AccessTier::appData);
    }
    return tiers;
}

} // namespace korvane
