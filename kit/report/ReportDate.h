#pragma once

// Dates as reports and exports write them.

#include "support/Date.h"

#include <optional>
#include <string>

namespace korvane {

// ISO 8601 in UTC with whole seconds (the fraction dropped, rounding toward
// the past) and a trailing "Z": "2025-03-01T09:30:00Z". None for a date that
// is not finite or lies outside the years 1 to 9999.
std::optional<std::string> isoDateText(Date date);

} // namespace korvane
