#include "model/AutomaticChecks.h"

#include "services/UserDefaults.h"
#include "support/Localized.h"

#include <algorithm>
#include <cstdint>

namespace korvane::app::AutomaticChecks {

std::int64_t hours(const UserDefaults& defaults)
{
    const auto value = defaults.value(scheduleHoursKey);
    if (value && value->is_number_unsigned()) {
        return static_cast<std::int64_t>(
            std::min<std::uint64_t>(value->get<std::uint64_t>(), INT64_MAX));
    }
    if (value && value->is_number_integer()) {
        return value->get<std::int64_t>();
    }
    return defaultHours;
}

std::string scheduleDescription(std::int64_t hours, bool isDemo)
{
    if (isDemo) {
        return localized("In Demo Mode, use Scan Now to see what changed.",
                         "Activity page, nothing to compare yet, in Demo Mode");
    }
    if (hours < 1) {
        return localized("Automatic checks are off. Scan now, or turn them on in Settings.",
                         "Activity page, nothing to compare yet, automatic checks off");
    }
    if (hours == 24) {
        return localized(
            "Korvane checks once a day while it's open; the next check shows what changed.",
            "Activity page, nothing to compare yet, daily automatic checks");
    }
    return localizedPlural(
        "Korvane checks every hour while it's open; the next check shows what changed.",
        "Korvane checks every %lld hours while it's open; the next check shows what changed.",
        hours, "Activity page, nothing to compare yet; the number of hours between checks");
}

std::optional<AutomaticCheckOutcome> heldBack(bool isScanning, std::optional<Date> newestSnapshot,
                                              Date now, bool ignoresRecentScan,
                                              const EnergyConditions& energy)
{
    if (isScanning) {
        return AutomaticCheckOutcome::busy;
    }
    if (!newestSnapshot) {
        return AutomaticCheckOutcome::waitingForFirstScan;
    }
    if (!ignoresRecentScan) {
        const double age = now.secondsSince(*newestSnapshot);
        if (age >= 0 && age < recentSnapshotAge) {
            return AutomaticCheckOutcome::skippedRecent;
        }
    }
    if (!energy.allowsCheck()) {
        return AutomaticCheckOutcome::deferred;
    }
    return std::nullopt;
}

} // namespace korvane::app::AutomaticChecks
