#pragma once

// When the permission setup sheet is offered at launch, and whether a full
// scan follows when it ends: only when the user now allows Korvane to read
// more than when the sheet opened, and only once there is a stored scan to
// compare with.

#include "records/PermissionState.h"
#include "support/Json.h"

#include <functional>
#include <optional>
#include <string_view>

namespace korvane::app::PermissionSetup {

// User defaults of the setup sheet.
inline constexpr std::string_view shownKey = "KorvanePermissionSetupShown";
inline constexpr std::string_view reopensKey = "KorvanePermissionSetupReopens";
inline constexpr std::string_view showsAtLaunchKey = "KorvaneShowsPermissionSetupAtLaunch";

// Reads a stored value (the user defaults' value(), launch arguments first).
using DefaultsReader = std::function<std::optional<nlohmann::json>(std::string_view)>;

// Offer the sheet at launch: always after "Quit and Reopen"; never when
// KorvaneShowsPermissionSetupAtLaunch is stored as false (or given as "NO"
// at launch); otherwise while Full Disk Access is missing and the offer was
// never made and closed.
bool shouldShowAtLaunch(PermissionStatus fullDiskAccess, const DefaultsReader& defaults);

// True when some snapshot is stored and `now` enables an access tier that
// `whenOpened` (or, when none was kept, `now` itself) did not.
bool rescanAfterSetup(const std::optional<PermissionState>& whenOpened, const PermissionState& now,
                      bool hasSnapshots);

} // namespace korvane::app::PermissionSetup
