#include "timeline/PeriodSentences.h"

#include "support/Localized.h"

namespace korvane {

namespace {

constexpr std::string_view headlineComment = "Headline of what changed on the disk";
constexpr std::string_view sizeComment =
    "Headline of what changed on the disk; the placeholder is a size";
constexpr std::string_view comparedComment = "Under a storage change: what it is compared with";

using Kind = RelativePeriod::Kind;

constexpr std::string_view weekdayComment = "The placeholder is a weekday, e.g. Monday";
constexpr std::string_view dateComment = "The placeholder is a day and month, e.g. 3 October";

} // namespace

std::string noChangeHeadline(const RelativePeriod& period)
{
    switch (period.kind) {
    case Kind::today:
        return localized("No significant storage changes today", headlineComment);
    case Kind::yesterday:
        return localized("No significant storage changes since yesterday", headlineComment);
    case Kind::aWeekAgo:
        return localized("No significant storage changes this week", headlineComment);
    case Kind::weekday:
        return localizedWithKey("headline.noChange.sinceWeekday",
                                "No significant storage changes since %@", weekdayComment,
                                {period.name});
    case Kind::date:
        break;
    }
    return localizedWithKey("headline.noChange.sinceDate",
                            "No significant storage changes since %@", dateComment, {period.name});
}

std::string sameHeadline(const RelativePeriod& period)
{
    switch (period.kind) {
    case Kind::today:
        return localized("Storage use stayed about the same today", headlineComment);
    case Kind::yesterday:
        return localized("Storage use stayed about the same since yesterday", headlineComment);
    case Kind::aWeekAgo:
        return localized("Storage use stayed about the same this week", headlineComment);
    case Kind::weekday:
        return localizedWithKey("headline.same.sinceWeekday",
                                "Storage use stayed about the same since %@", weekdayComment,
                                {period.name});
    case Kind::date:
        break;
    }
    return localizedWithKey("headline.same.sinceDate", "Storage use stayed about the same since %@",
                            dateComment, {period.name});
}

std::string changeHeadline(const RelativePeriod& period, bool grew, const std::string& size)
{
    constexpr std::string_view sizeWeekday =
        "The placeholders are a size and a weekday, e.g. 4.2 GB, Monday";
    constexpr std::string_view sizeDate =
        "The placeholders are a size and a day and month, e.g. 4.2 GB, 3 October";
    switch (period.kind) {
    case Kind::today:
        return grew ? localized("Storage use grew by %@ today", sizeComment, {size})
                    : localized("Storage use fell by %@ today", sizeComment, {size});
    case Kind::yesterday:
        return grew ? localized("Storage use grew by %@ since yesterday", sizeComment, {size})
                    : localized("Storage use fell by %@ since yesterday", sizeComment, {size});
    case Kind::aWeekAgo:
        return grew ? localized("Storage use grew by %@ this week", sizeComment, {size})
                    : localized("Storage use fell by %@ this week", sizeComment, {size});
    case Kind::weekday:
        return grew ? localizedWithKey("headline.grew.sinceWeekday",
                                       "Storage use grew by %@ since %@", sizeWeekday,
                                       {size, period.name})
                    : localizedWithKey("headline.fell.sinceWeekday",
                                       "Storage use fell by %@ since %@", sizeWeekday,
                                       {size, period.name});
    case Kind::date:
        break;
    }
    return grew ? localizedWithKey("headline.grew.sinceDate", "Storage use grew by %@ since %@",
                                   sizeDate, {size, period.name})
                : localizedWithKey("headline.fell.sinceDate", "Storage use fell by %@ since %@",
                                   sizeDate, {size, period.name});
}

std::string comparedWithSentence(const RelativePeriod& period)
{
    switch (period.kind) {
    case Kind::today:
        return localized("Compared with earlier today.", comparedComment);
    case Kind::yesterday:
        return localized("Compared with yesterday.", comparedComment);
    case Kind::aWeekAgo:
        return localized("Compared with a week ago.", comparedComment);
    case Kind::weekday:
        return localizedWithKey("compared.weekday", "Compared with %@.",
                                "Under a storage change; the placeholder is a weekday, e.g. Monday",
                                {period.name});
    case Kind::date:
        break;
    }
    return localizedWithKey(
        "compared.date", "Compared with %@.",
        "Under a storage change; the placeholder is a day and month, e.g. 3 October",
        {period.name});
}

std::string smallChangeSentence(const RelativePeriod& period)
{
    switch (period.kind) {
    case Kind::today:
        return localized("Storage use changed by less than 1 GB compared with earlier today.",
                         comparedComment);
    case Kind::yesterday:
        return localized("Storage use changed by less than 1 GB compared with yesterday.",
                         comparedComment);
    case Kind::aWeekAgo:
        return localized("Storage use changed by less than 1 GB compared with a week ago.",
                         comparedComment);
    case Kind::weekday:
        return localizedWithKey("smallChange.weekday",
                                "Storage use changed by less than 1 GB compared with %@.",
                                weekdayComment, {period.name});
    case Kind::date:
        break;
    }
    return localizedWithKey("smallChange.date",
                            "Storage use changed by less than 1 GB compared with %@.", dateComment,
                            {period.name});
}

std::string lastCheckedText(const RelativePeriod& period)
{
    constexpr std::string_view comment = "When a drive was last measured";
    switch (period.kind) {
    case Kind::today:
        return localized("Last checked earlier today", comment);
    case Kind::yesterday:
        return localized("Last checked yesterday", comment);
    case Kind::aWeekAgo:
        return localized("Last checked a week ago", comment);
    case Kind::weekday:
        return localizedWithKey(
            "lastChecked.weekday", "Last checked %@",
            "When a drive was last measured; the placeholder is a weekday, e.g. Monday",
            {period.name});
    case Kind::date:
        break;
    }
    return localizedWithKey(
        "lastChecked.date", "Last checked %@",
        "When a drive was last measured; the placeholder is a day and month, e.g. 3 October",
        {period.name});
}

std::string lastCheckedText(Date lastChecked, Date now, const TextLocale& calendar)
{
    return lastCheckedText(relativePeriod(lastChecked, now, calendar));
}

} // namespace korvane
