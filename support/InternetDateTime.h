#pragma once

#include "support/Date.h"

#include <optional>
#include <string_view>

namespace korvane {

// An internet date-time with a zone and whole seconds:
// "2024-05-01T10:20:30Z", "2024-05-01T12:20:30+02:00" (or "+0200"). Anything
// else, a fraction of a second or an impossible day or time included, is none.
// The one reader of a written calendar date and time: other forms of the
// same fields are put in this one to be read.
std::optional<Date> parseInternetDateTime(std::string_view text);

} // namespace korvane
