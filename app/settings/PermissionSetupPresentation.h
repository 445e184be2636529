#pragma once

// The privacy setup sheet's decisions: whether to offer it at launch, what
// each permission row shows, when the Full Disk Access steps show and which
// buttons the bottom bar offers.

#include "model/PermissionSetup.h"
#include "records/PermissionState.h"
#include "support/Json.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::app::PermissionSetupPresentation {

// The launch rule and its keys are the model's.
using PermissionSetup::DefaultsReader;
using PermissionSetup::reopensKey;
using PermissionSetup::shouldShowAtLaunch;
using PermissionSetup::shownKey;
using PermissionSetup::showsAtLaunchKey;

// What stands at the end of a permission row.
enum class Trailing {
    allowedLabel,       // "Allowed"
    includedLabel,      // "Included" (Full Disk Access covers Downloads)
    openSystemSettings, // Full Disk Access: "Open System Settings"
    openSettings,       // Downloads refused: "Open Settings"
    allow,              // Downloads never asked: "Allow…"
};
Trailing fullDiskAccessTrailing(const PermissionState& permissions);
Trailing downloadsTrailing(const PermissionState& permissions);
std::string trailingTitle(Trailing trailing);

// The steps block shows while access is missing after System Settings was
// opened from this presentation.
bool showsFullDiskAccessSteps(const PermissionState& permissions, bool openedSettings);

// "Not Now" and "Allow All" while Full Disk Access is missing, else "Done".
bool showsDoneOnly(const PermissionState& permissions);

inline constexpr const char* filesAndFoldersAddress =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_FilesAndFolders";
std::string filesAndFoldersPaneTitle();

// How often the open sheet reads the permissions again.
inline constexpr int pollMilliseconds = 2000;

} // namespace korvane::app::PermissionSetupPresentation
