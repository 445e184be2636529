#include "cleanup/StorageFinding.h"

namespace korvane {

std::optional<std::string> StorageFinding::firstItemURL() const
{
    if (items.empty()) {
        return std::nullopt;
    }
    return items.front().url;
}

std::optional<Date> StorageFinding::lastActivity() const
{
    std::optional<Date> latest;
    for (const FindingItem& item : items) {
        const std::optional<Date> activity = item.lastActivity();
        if (activity && (!latest || *activity > *latest)) {
            latest = activity;
        }
    }
    return latest ? latest : measurement.newestModification;
}

std::optional<std::int64_t> StorageFinding::ageDays(Date now) const
{
    const std::optional<Date> activity = lastActivity();
    if (!activity) {
        return std::nullopt;
    }
    return wholeDaysBetween(*activity, now);
}

} // namespace korvane
