#pragma once

// Whether the application may post notifications. The desktop has no
// per-application grant, so the application keeps the user's own consent
// (given when it asked) and also needs a notification server to be present:
//   no consent stored          → notRequested
//   consent and a server       → granted
//   consent withdrawn, or none → denied

#include "records/PermissionStatus.h"

#include <string_view>

namespace korvane::app {

class Preferences;

namespace NotificationAuthorization {

inline constexpr std::string_view consentKey = "KorvaneNotificationsAllowed";

PermissionStatus status(const Preferences& preferences, bool serverPresent);

// The answer to asking: consent is stored and granted when a server is
// present; without one nothing is stored and the answer is denied.
PermissionStatus request(Preferences& preferences, bool serverPresent);

} // namespace NotificationAuthorization
} // namespace korvane::app
