#pragma once

// Calendar days in a time zone, for telling whether two moments fall on the
// same day or on consecutive days where the person lives.

#include "support/Date.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane::internal {

// The number of the Gregorian calendar day on which `date` falls in the time
// zone `timeZoneIdentifier` (an IANA name; an unknown one behaves as UTC),
// counted from 1970-01-01 of that zone. Consecutive days have consecutive
// numbers whatever daylight saving time does to the length of a day. None for
// a date that is not finite or lies beyond any calendar.
std::optional<std::int64_t> localDayNumber(Date date, const std::string& timeZoneIdentifier);

} // namespace korvane::internal
