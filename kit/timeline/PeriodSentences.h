#pragma once

// The whole sentences said about a span of time: the headline when nothing
// changed, when storage grew or fell, or when it stayed about the same; the
// two "compared with" sentences under a headline; and a drive's last-checked
// line. The weekday and date forms have dotted catalogue keys of their own so
// that other languages may word "since Monday" and "since 3 October"
// differently; the fixed forms use the English text as key.

#include "support/Date.h"
#include "support/TextLocale.h"
#include "timeline/RelativePeriod.h"

#include <string>

namespace korvane {

// "No significant storage changes today" / "since yesterday" / "this week" /
// "since Monday" / "since 3 October".
std::string noChangeHeadline(const RelativePeriod& period);

// "Storage use stayed about the same today", ... (same endings as above).
std::string sameHeadline(const RelativePeriod& period);

// "Storage use grew by 4.2 GB today" or "Storage use fell by 4.2 GB since
// Monday"; `size` is the already formatted size of the change's magnitude.
std::string changeHeadline(const RelativePeriod& period, bool grew, const std::string& size);

// "Compared with earlier today." / "yesterday." / "a week ago." / "Monday." /
// "3 October."
std::string comparedWithSentence(const RelativePeriod& period);

// "Storage use changed by less than 1 GB compared with earlier today.", ...
// The 1 GB is fixed text, whatever threshold decided the change was small.
std::string smallChangeSentence(const RelativePeriod& period);

// "Last checked earlier today" / "yesterday" / "a week ago" / "Monday" /
// "3 October".
std::string lastCheckedText(const RelativePeriod& period);

// lastCheckedText() of the period from `lastChecked` to `now` in `calendar`.
std::string lastCheckedText(Date lastChecked, Date now,
                            const TextLocale& calendar = TextLocale::current());

} // namespace korvane
