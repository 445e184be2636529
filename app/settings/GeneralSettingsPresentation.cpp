#include "settings/GeneralSettingsPresentation.h"

#include "support/Localized.h"

namespace korvane::app::GeneralSettingsPresentation {

std::vector<ScheduleOption> scheduleOptions()
{
    constexpr const char* comment = "Settings: how often Korvane checks the disk on its own";
    return {{localized("Off", comment), 0},
            {localized("Every 3 hours", comment), 3},
            {localized("Every 6 hours", comment), 6},
            {localized("Every 12 hours", comment), 12},
            {localized("Once a day", comment), 24}};
}

std::optional<std::size_t> scheduleOptionIndex(std::int64_t storedHours)
{
    const auto options = scheduleOptions();
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i].hours == storedHours)
            return i;
    return std::nullopt;
}

std::vector<FreeSpaceOption> freeSpaceOptions()
{
    constexpr const char* comment = "Settings: which free-space figure Korvane shows";
    return {{localized("Free now", comment), "freeNow"},
            {localized("Available, like Finder", comment), "available"}};
}

} // namespace korvane::app::GeneralSettingsPresentation
