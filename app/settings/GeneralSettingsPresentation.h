#pragma once

// The General settings tab's choices that are plain data: the automatic-check
// intervals and the free-space figure. Their preference keys and defaults are
// those of their readers: AutomaticChecks and FreeSpaceText.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app::GeneralSettingsPresentation {

struct ScheduleOption {
    std::string title;
    std::int64_t hours; // 0: off
    bool operator==(const ScheduleOption&) const = default;
};
// "Off", "Every 3 hours", "Every 6 hours", "Every 12 hours", "Once a day".
std::vector<ScheduleOption> scheduleOptions();
// The option showing a stored value; none for a value no option stores (the
// scheduler still uses it).
std::optional<std::size_t> scheduleOptionIndex(std::int64_t storedHours);

struct FreeSpaceOption {
    std::string title;
    std::string tag; // the stored raw value
    bool operator==(const FreeSpaceOption&) const = default;
};
// "Free now" (freeNow) and "Available, like Finder" (available).
std::vector<FreeSpaceOption> freeSpaceOptions();

} // namespace korvane::app::GeneralSettingsPresentation
