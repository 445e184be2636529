#include "model/PermissionSetup.h"

#include <algorithm>

namespace korvane::app::PermissionSetup {

bool rescanAfterSetup(const std::optional<PermissionState>& whenOpened, const PermissionState& now,
                      bool hasSnapshots)
{
    if (!hasSnapshots)
        return false;
    const auto before = whenOpened.value_or(now).enabledTiers();
    const auto after = now.enabledTiers();
    return std::ranges::any_of(after, [&](AccessTier tier) { return !before.contains(tier); });
}

} // namespace korvane::app::PermissionSetup
