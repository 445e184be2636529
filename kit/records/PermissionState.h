#pragma once

#include "records/PermissionStatus.h"
#include "vocabulary/AccessTier.h"

#include <set>

namespace korvane {

// What the system currently allows the application, one status (or flag) per
// permission that matters to it.
struct PermissionState {
    PermissionStatus fullDiskAccess = PermissionStatus::unknown;
    PermissionStatus downloadsAccess = PermissionStatus::notRequested;
    bool appDataEnabled = false; // measuring other apps' data is switched on
    PermissionStatus notifications = PermissionStatus::notRequested;
    PermissionStatus openAtLogin = PermissionStatus::notGranted;

    // The state held before the first reading: Full Disk Access unknown,
    // Downloads and notifications not requested, app data off, not opening at
    // login.
    static constexpr PermissionState initial() { return {}; }

    // standard, plus downloads, appData and fullDiskAccess when Full Disk
    // Access is granted, downloads when Downloads access is granted, and
    // appData when app data is switched on. Only `granted` adds anything.
    std::set<AccessTier> enabledTiers() const;

    bool operator==(const PermissionState&) const = default;
};

} // namespace korvane
