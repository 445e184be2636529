#include "records/PermissionState.h"

#include "support/Localized.h"

namespace korvane {

std::set<AccessTier> PermissionState::enabledTiers() const
{
    std::set<AccessTier> tiers{AccessTier::standard};
    if (fullDiskAccess == PermissionStatus::granted) {
        tiers.insert({AccessTier::appData, AccessTier::fullDiskAccess});
    }
    if (readsDownloads()) {
        tiers.insert(AccessTier::downloads);
    }
    if (appDataEnabled) {
        tiers.insert(AccessTier::appData);
    }
    return tiers;
}

bool PermissionState::readsDownloads() const
{
    return downloadsIncludedInFullDiskAccess() || downloadsAccess == PermissionStatus::granted;
}

bool PermissionState::downloadsIncludedInFullDiskAccess() const
{
    return fullDiskAccess == PermissionStatus::granted;
}

std::string downloadsAccessTitle(const PermissionState& permissions)
{
    if (permissions.downloadsIncludedInFullDiskAccess()) {
        return localized("Included", "Permission status: the Downloads folder is read because "
                                     "Full Disk Access includes it");
    }
    return title(permissions.downloadsAccess);
}

} // namespace korvane
