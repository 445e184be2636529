#pragma once

// The sentence that says how one part of System Data (or one game) changed
// over a period: "Grew 4 GB on Tuesday", "Grew 6 GB since Monday, most of it
// yesterday", "Shrank 2 GB this week"; with a likely update, "Grew 5 GB on
// Tuesday, likely an update". Pure; any thread.

#include "support/Date.h"
#include "support/TextLocale.h"
#include "timeline/SystemDataChanges.h"

#include <optional>
#include <string>

namespace korvane::app::SystemDataPresentation {

// The day of a change against now: the same calendar day, the day before,
// less than six and a half days back (named by its weekday), or further back
// (named by its day and month).
struct ChangeDay {
    enum class Kind { today, yesterday, weekday, date };
    Kind kind = Kind::today;
    std::string name; // the weekday or the day and month; empty for today and yesterday
    bool operator==(const ChangeDay&) const = default;
};
ChangeDay changeDay(Date date, Date now, const TextLocale& calendar = TextLocale::current());

// None for no change or a net change below 100 MB either way. On one day when
// the biggest step (of the net change's sign) leaves less than 100 MB for the
// rest; "most of it" on that day when it is at least half the net change;
// otherwise over the period. `likelyUpdate` changes only a growth that is not
// itself likely.
std::optional<std::string> changeSentence(const SystemDataChanges::PartChange* change,
                                          const std::string& period, Date now, bool likelyUpdate,
                                          const TextLocale& calendar = TextLocale::current());

} // namespace korvane::app::SystemDataPresentation
