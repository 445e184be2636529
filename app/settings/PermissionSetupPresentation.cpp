#include "settings/PermissionSetupPresentation.h"

#include "support/Localized.h"

#include <algorithm>
#include <cctype>

namespace korvane::app::PermissionSetupPresentation {


Trailing fullDiskAccessTrailing(const PermissionState& permissions)
{
    return permissions.fullDiskAccess == PermissionStatus::granted ? Trailing::allowedLabel
                                                                   : Trailing::openSystemSettings;
}

Trailing downloadsTrailing(const PermissionState& permissions)
{
    if (permissions.downloadsIncludedInFullDiskAccess())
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
        return downloadsAccessTitle({.fullDiskAccess = PermissionStatus::granted});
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
