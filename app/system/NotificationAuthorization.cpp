/*
 * Derives the notification permission from a stored consent flag and the presence of a server, and
 * records consent on request.
 */
#include "NotificationAuthorization.h"

#include "Preferences.h"

namespace korvane::app::NotificationAuthorization {

PermissionStatus status(const Preferences& preferences, bool serverPresent)
{
    const auto consent = preferences.boolValue(consentKey);
    // Tests whether a value is stored, not what it is: a stored false goes on to denied.
    if (!consent) {
        return PermissionStatus::notRequested;
    }
    return *consent && serverPresent ? PermissionStatus::granted : PermissionStatus::denied;
}

PermissionStatus request(Preferences& preferences, bool serverPresent)
{
    if (!serverPresent) {
        return PermissionStatus::denied;
    }
    return preferences.setValue(consentKey, true) ? PermissionStatus::granted
                                                  : PermissionStatus::denied;
}

} // namespace korvane::app::NotificationAuthorization
