#pragma once

// How long ago something happened, in a locale's words: "5 min. ago" in the
// abbreviated style of the toolbar, "5 minutes ago" in the full style of the
// menu-bar panel. Always numeric ("1 day ago", never "yesterday"); the unit is
// the largest one that the elapsed time fills at least once.

#include "support/Date.h"
#include "support/TextLocale.h"

#include <string>

namespace korvane::app {

enum class RelativeUnitsStyle { abbreviated, full };

// The text for `date` relative to `now`. A date less than a second before
// `now` (or after it) reads as "0 sec. ago"/"0 seconds ago"; callers that say
// "just now" under a minute check that first. A date that is not finite gives
// the empty text.
std::string relativeDateTimeText(Date date, Date now, const TextLocale& locale,
                                 RelativeUnitsStyle style);

// The locale's full date and medium time, such as "Wednesday, December 16,
// 2026 at 1:14:07 PM" (the date style "complete" and the standard time style).
std::string fullDateMediumTimeText(Date date, const TextLocale& locale);

} // namespace korvane::app
