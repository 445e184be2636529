#include "trends/SystemDataChangeSentence.h"

#include "support/DateText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "timeline/RelativePeriod.h"

#include <limits>

namespace korvane::app::SystemDataPresentation {

namespace {

constexpr std::int64_t smallChange = 99'999'999;

std::int64_t magnitude(std::int64_t bytes)
{
    return bytes == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max()
           : bytes < 0                                        ? -bytes
                                                              : bytes;
}

// The first word of every form, by the change's direction and certainty.
std::string word(bool grew, bool isLikely)
{
    if (isLikely)
        return grew ? "Likely grew" : "Likely shrank";
    return grew ? "Grew" : "Shrank";
}

} // namespace

ChangeDay changeDay(Date date, Date now, const TextLocale& calendar)
{
    const RelativePeriod period = relativePeriod(date, now, calendar);
    switch (period.kind) {
    case RelativePeriod::Kind::today:
        return {ChangeDay::Kind::today, {}};
    case RelativePeriod::Kind::yesterday:
        return {ChangeDay::Kind::yesterday, {}};
    case RelativePeriod::Kind::weekday:
        return {ChangeDay::Kind::weekday, DateText::weekday(date, calendar)};
    case RelativePeriod::Kind::aWeekAgo:
    case RelativePeriod::Kind::date:
        break;
    }
    return {ChangeDay::Kind::date, DateText::dayAndMonth(date, calendar)};
}

std::optional<std::string> changeSentence(const SystemDataChanges::PartChange* change,
                                          const std::string& period, Date now, bool likelyUpdate,
                                          const TextLocale& calendar)
{
    if (!change || magnitude(change->netBytes) <= smallChange)
        return std::nullopt;
    const bool grew = change->netBytes > 0;
    const std::int64_t net = magnitude(change->netBytes);
    const std::string size = ByteFormat::string(net, calendar);
    const std::string suffix = likelyUpdate && grew && !change->isLikely ? ", likely an update" : "";
    const std::string first = word(grew, change->isLikely);

    const auto& step = change->biggestStep;
    if (step && step->bytes != 0 && (step->bytes > 0) == grew) {
        const std::int64_t stepBytes = magnitude(step->bytes);
        const ChangeDay day = changeDay(step->date, now, calendar);
        const std::int64_t rest = net - stepBytes;
        const char* comment = day.kind == ChangeDay::Kind::weekday
                                  ? "System Data: the day is a weekday, e.g. Tuesday"
                                  : "System Data: the day is a day and month, e.g. 3 October";
        if (magnitude(rest) <= smallChange) {
            switch (day.kind) {
            case ChangeDay::Kind::today:
                return localized(first + " %@ today" + suffix, "System Data: a change of today",
                                 {size});
            case ChangeDay::Kind::yesterday:
                return localized(first + " %@ yesterday" + suffix,
                                 "System Data: a change of yesterday", {size});
            case ChangeDay::Kind::weekday:
            case ChangeDay::Kind::date:
                return localized(first + " %@ on %@" + suffix, comment, {size, day.name});
            }
        }
        if (stepBytes >= net - stepBytes) { // twice the step is at least the net change
            switch (day.kind) {
            case ChangeDay::Kind::today:
                return localized(first + " %@ %@, most of it today" + suffix,
                                 "System Data: a change mostly of today", {size, period});
            case ChangeDay::Kind::yesterday:
                return localized(first + " %@ %@, most of it yesterday" + suffix,
                                 "System Data: a change mostly of yesterday", {size, period});
            case ChangeDay::Kind::weekday:
            case ChangeDay::Kind::date:
                return localized(first + " %@ %@, most of it on %@" + suffix, comment,
                                 {size, period, day.name});
            }
        }
    }
    return localized(first + " %@ %@" + suffix, "System Data: a change over a period",
                     {size, period});
}

} // namespace korvane::app::SystemDataPresentation
