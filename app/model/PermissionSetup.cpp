/*
 * Decides from stored defaults and the current access whether the setup sheet appears at launch,
 * and from two permission states whether a rescan follows it. Stored values may be booleans,
 * numbers or text, so isTrue() and isFalse() interpret them first; a missing value is neither true
 * nor false.
 */
#include "model/PermissionSetup.h"

#include <algorithm>
#include <cctype>

namespace korvane::app::PermissionSetup {

namespace {
bool isTrue(const std::optional<nlohmann::json>& value)
{
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() != 0;
    if (value->is_string()) {
        std::string text = value->get<std::string>();
        // Lower-casing makes "YES" and "True" match. The lambda takes unsigned char because
        // std::tolower is undefined for negative char values.
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        return text == "yes" || text == "true" || text == "1";
    }
    return false;
}

// A stored false; a launch argument arrives as text, so "NO", "false" and "0"
// count as false too.
bool isFalse(const std::optional<nlohmann::json>& value)
{
    if (!value)
        return false;
    if (value->is_boolean())
        return !value->get<bool>();
    if (value->is_string()) {
        std::string text = value->get<std::string>();
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        return text == "no" || text == "false" || text == "0";
    }
    return false;
}
} // namespace

bool shouldShowAtLaunch(PermissionStatus fullDiskAccess, const DefaultsReader& defaults)
{
    // Tested first, so a pending reopen shows the sheet even when access is already granted or
    // showsAtLaunchKey is false.
    if (isTrue(defaults(reopensKey)))
        return true;
    if (isFalse(defaults(showsAtLaunchKey)))
        return false;
    return fullDiskAccess != PermissionStatus::granted && !isTrue(defaults(shownKey));
}


bool rescanAfterSetup(const std::optional<PermissionState>& whenOpened, const PermissionState& now,
                      bool hasSnapshots)
{
    if (!hasSnapshots)
        return false;
    // Without an opening state both sets come from `now`, so nothing counts as gained. Losing a
    // tier gives false too, since only tiers in `after` are looked up.
    const auto before = whenOpened.value_or(now).enabledTiers();
    const auto after = now.enabledTiers();
    return std::ranges::any_of(after, [&](AccessTier tier) { return !before.contains(tier); });
}

} // namespace korvane::app::PermissionSetup
