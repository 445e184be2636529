#pragma once

#include "records/PermissionStatus.h"
#include "vocabulary/AccessTier.h"

#include <set>
#include <string>

namespace korvane {

// What the system currently allows the application, one status (or flag) per
// permission that matters to it.
struct PermissionState {
    PermissionStatus fullDiskAccess = PermissionStatus::unknown;
    PermissionStatus downloadsAccess = PermissionStatus::notRequested;
    bool appDataEnabled = false; // measuring other apps' data is switched on
    PermissionStatus notifications = PermissionStatus::notRequested;
    PermissionStatus openAtLogin = PermissionStatus::notGranted;
    // A notification service answered when the state was read; without one
    // nothing Korvane posts can show, whatever the user allowed, so no
    // control offers to allow notifications.
    bool notificationServiceAnswers = true;

    // The state held before the first reading: Full Disk Access unknown,
    // Downloads and notifications not requested, app data off, not opening at
    // login.
    static constexpr PermissionState initial() { return {}; }

    // standard, plus downloads, appData and fullDiskAccess when Full Disk
    // Access is granted, downloads when Downloads access is granted, and
    // appData when app data is switched on. Only `granted` adds anything.
    std::set<AccessTier> enabledTiers() const;

    // Whether scans read the Downloads folder: Full Disk Access includes it,
    // or its own grant allows it.
    bool readsDownloads() const;
    // Whether Full Disk Access is what lets scans read the Downloads folder,
    // which then needs no grant of its own.
    bool downloadsIncludedInFullDiskAccess() const;

    bool operator==(const PermissionState&) const = default;
};

// The Downloads folder's access as every page says it: "Included" while Full
// Disk Access includes it, else the title of its own status ("Allowed",
// "Not requested", ...).
std::string downloadsAccessTitle(const PermissionState& permissions);

} // namespace korvane
