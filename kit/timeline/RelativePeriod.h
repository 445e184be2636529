#pragma once

// How an earlier date relates to a later one, for every text that says since
// when a change counts: "today", "since yesterday", "since Monday", "this
// week", "since 3 October", and what the change is compared with.

#include "support/Date.h"
#include "support/TextLocale.h"

#include <string>
#include <utility>

namespace korvane {

struct RelativePeriod {
    enum class Kind {
        today,     // both dates fall on the same calendar day
        yesterday, // the earlier date falls on the day before the later one
        weekday,   // otherwise, less than 561,600 s (6.5 days) apart
        aWeekAgo,  // 561,600 s to 691,200 s (8 days) apart, both included
        date,      // more than 691,200 s apart
    };

    Kind kind = Kind::today;
    // The earlier date's full weekday name (weekday) or its day and month in
    // the locale's order (date); empty for the other kinds.
    std::string name;

    // "today", "since yesterday", "this week", "since Monday", "since 3 October".
    std::string periodDescription() const;
    // "earlier today", "yesterday", "a week ago", or the bare name.
    std::string comparedWith() const;

    bool operator==(const RelativePeriod&) const = default;
};

// The relation of `earlier` to `later`. Calendar days begin where `calendar`'s
// time zone says; names are written in its locale. A non-finite date compares
// as lying more than eight days away.
RelativePeriod relativePeriod(Date earlier, Date later,
                              const TextLocale& calendar = TextLocale::current());

// The period description and the compared-with text of the two dates.
std::pair<std::string, std::string> periodTexts(Date earlier, Date later,
                                                const TextLocale& calendar = TextLocale::current());

// The status line of an included drive that is not connected, by when it was
// last checked: "Not connected · last checked yesterday", "... Tuesday", ...
std::string notConnectedText(const RelativePeriod& lastChecked);

} // namespace korvane
