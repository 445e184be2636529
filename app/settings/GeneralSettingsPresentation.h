#pragma once

// The General settings tab's choices that are plain data: the automatic-check
// intervals and the free-space figure.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app::GeneralSettingsPresentation {

inline constexpr const char* scheduleHoursKey = "KorvaneScheduleHours";
inline constexpr std::int64_t defaultScheduleHours = 6;
inline constexpr const char* freeSpaceShowsKey = "KorvaneFreeSpaceShows";
inline constexpr const char* defaultFreeSpaceShows = "freeNow";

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
