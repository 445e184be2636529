/*
 * Chooses the line by asking first whether the status holds NotConnected and then whether a last
 * check is recorded, leaving the wording of the elapsed period to relativePeriod() and
 * notConnectedText().
 */
#include "drives/DriveStatusText.h"

#include "support/Localized.h"
#include "timeline/RelativePeriod.h"

namespace korvane {

std::optional<std::string> statusText(const DriveStatus& status, Date now,
                                      const TextLocale& calendar)
{
    const auto* notConnected = std::get_if<DriveStatus::NotConnected>(&status.value);
    if (!notConnected) {
        return std::nullopt;
    }
    if (!notConnected->lastChecked) {
        return localized("Not connected · never checked",
                         "Drives: an included drive that's unplugged and was never measured");
    }
    return notConnectedText(relativePeriod(*notConnected->lastChecked, now, calendar));
}

} // namespace korvane
