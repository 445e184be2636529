#pragma once

// When the permission setup sheet ends, a full scan follows only when the
// user now allows Korvane to read more than when the sheet opened, and only
// once there is a stored scan to compare with.

#include "records/PermissionState.h"

#include <optional>
#include <string_view>

namespace korvane::app::PermissionSetup {

// User defaults of the setup sheet.
inline constexpr std::string_view shownKey = "KorvanePermissionSetupShown";
inline constexpr std::string_view reopensKey = "KorvanePermissionSetupReopens";

// True when some snapshot is stored and `now` enables an access tier that
// `whenOpened` (or, when none was kept, `now` itself) did not.
bool rescanAfterSetup(const std::optional<PermissionState>& whenOpened, const PermissionState& now,
                      bool hasSnapshots);

} // namespace korvane::app::PermissionSetup
