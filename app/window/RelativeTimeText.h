#pragma once

// How long ago something happened, in a locale's words: "5 min. ago" in the
// abbreviated style of the toolbar, "5 minutes ago" in the full style of the
// menu-bar panel. Always numeric ("1 day ago", never "yesterday"); the unit is
// the largest one that the elapsed time fills at least once.

#include "support/Date.h"
#include "support/TextLocale.h"

#include <optional>
#include <string>

namespace korvane::app {

enum class RelativeUnitsStyle { abbreviated, full };

// The text for `date` relative to `now`. A date less than a second before
// `now` (or after it) reads as "0 sec. ago"/"0 seconds ago"; callers that say
// "just now" under a minute check that first. A date that is not finite gives
// the empty text.
std::string relativeDateTimeText(Date date, Date now, const TextLocale& locale,
                                 RelativeUnitsStyle style);

// The one rule for how long ago storage was measured, which the toolbar
// ("Updated 5 min. ago") and the tray panel ("Checked 5 minutes ago") both
// say: none under a minute or for a date ahead of `now` (each says "just
// now" in its words), else the relative text in `style`. Read against
// wallClockNow() and shown again when millisecondsUntilAgoChanges() says the
// text changes, the two never give different counts.
std::optional<std::string> measuredAgoText(Date date, Date now, const TextLocale& locale,
                                           RelativeUnitsStyle style);
// How long from `now` until the text for `date` changes (the next whole
// unit, or a larger unit taking over), rounded up to the millisecond and at
// most a day.
int millisecondsUntilAgoChanges(Date date, Date now);
// The time now, as the relative texts read it.
Date wallClockNow();

// The locale's full date and medium time, such as "Wednesday, December 16,
// 2026 at 1:14:07 PM" (the date style "complete" and the standard time style).
std::string fullDateMediumTimeText(Date date, const TextLocale& locale);

} // namespace korvane::app
