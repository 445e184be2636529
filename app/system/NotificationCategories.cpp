/*
 * Maps a category to its buttons, pairing fixed identifiers with titles localised on each call.
 * The response handler compares against the same identifier constants, and an identifier it does
 * not recognise acts as a click on the notice.
 */
#include "NotificationCategories.h"

#include "support/Localized.h"

namespace korvane::app::NotificationCategories {

std::vector<NotificationAction> actions(std::string_view category)
{
    if (category == storageAlert) {
        return {
            {std::string(snoozeAction),
             localized("Snooze for a Week", "Button on a storage alert notification")},
            {std::string(disableAction),
             localized("Turn Off This Alert", "Button on a storage alert notification")},
            {std::string(changeLimitAction),
             localized("Change Limit…", "Button on a storage alert notification")},
        };
    }
    if (category == freeSpaceDrop) {
        return {
            {std::string(dropShowAction),
             localized("Show", "Button on the free-space drop notification: opens Korvane")},
            {std::string(dropTurnOffAction),
             localized("Turn Off These Warnings", "Button on the free-space drop notification")},
        };
    }
    // An empty category also ends here and gets no buttons.
    return {};
}

} // namespace korvane::app::NotificationCategories
