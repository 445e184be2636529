#include "settings/PermissionSetupPresentation.h"

#include "support/Localized.h"

#include <algorithm>
#include <cctype>

namespace korvane::app::PermissionSetupPresentation {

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
    if (isTrue(defaults(reopensKey)))
        return true;
    if (isFalse(defaults(showsAtLaunchKey)))
        return false;
    return fullDiskAccess != PermissionStatus::granted && !isTrue(defaults(shownKey));
}

Trailing fullDiskAccessTrailing(const PermissionState& permissions)
{
    return permissions.fullDiskAccess == PermissionStatus::granted ? Trailing::allowedLabel
                                                                   : Trailing::openSystemSettings;
}

Trailing downloadsTrailing(const PermissionState& permissions)
{
    if (permissions.fullDiskAccess == PermissionStatus::granted)
        return Trailing::includedLabel;
    switch (permissions.downloadsAccess) {
    case PermissionStatus::notGranted:
    case PermissionStatus::denied:
        return Trailing::openSettings;
    case PermissionStatus::granted:
        return Trailing::allowedLabel;
    case PermissionStatus::notRequested:
    case PermissionStatus::unknown:
        return Trailing::allow;
    }
    return Trailing::allow;
}

std::string trailingTitle(Trailing trailing)
{
    constexpr const char* comment = "Set-up sheet: a permission row's state or button";
    switch (trailing) {
    case Trailing::allowedLabel:
        return localized("Allowed", comment);
    case Trailing::includedLabel:
        return localized("Included", comment);
    case Trailing::openSystemSettings:
        return localized("Open System Settings", comment);
    case Trailing::openSettings:
        return localized("Open Settings", comment);
    case Trailing::allow:
        return localized("Allow\u2026", comment);
    }
    return {};
}

bool showsFullDiskAccessSteps(const PermissionState& permissions, bool openedSettings)
{
    return permissions.fullDiskAccess != PermissionStatus::granted && openedSettings;
}

bool showsDoneOnly(const PermissionState& permissions)
{
    return permissions.fullDiskAccess == PermissionStatus::granted;
}

std::string filesAndFoldersPaneTitle()
{
    return localized("Privacy & Security \u25B8 Files & Folders",
                     "The system settings pane for access to folders");
}

} // namespace korvane::app::PermissionSetupPresentation
