#pragma once

// The decisions of automatic checks: the interval setting and its sentence,
// and the gates every check passes before it scans.

#include "model/AutomaticCheckOutcome.h"
#include "model/EnergyConditions.h"
#include "support/Date.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane::app {

class UserDefaults;

namespace AutomaticChecks {

// A snapshot younger than this makes a check (other than the start-up one)
// skip as recent.
inline constexpr double recentSnapshotAge = 1800;
inline constexpr std::int64_t defaultHours = 6;
inline constexpr const char* scheduleHoursKey = "KorvaneScheduleHours";

// The hours between scheduled checks stored under KorvaneScheduleHours: the
// stored value when it is a JSON integer (0 or below means off), otherwise
// 6. A text "6" or a real number 6.0 is not an integer.
std::int64_t hours(const UserDefaults& defaults);

// The sentence the Activity page shows while there is nothing to compare yet.
std::string scheduleDescription(std::int64_t hours, bool isDemo);

// Why a check must not scan now, in the gates' order: busy while a scan
// runs; waitingForFirstScan without a snapshot; skippedRecent (unless
// `ignoresRecentScan`) when the newest snapshot is less than 1800 s old;
// deferred when `energy` does not allow a check. None: the check scans.
// A newest snapshot dated after `now` (the clock was set back) is not
// recent: otherwise a clock set back by a day would hold every check back
// for that day.
std::optional<AutomaticCheckOutcome> heldBack(bool isScanning, std::optional<Date> newestSnapshot,
                                              Date now, bool ignoresRecentScan,
                                              const EnergyConditions& energy);

} // namespace AutomaticChecks
} // namespace korvane::app
