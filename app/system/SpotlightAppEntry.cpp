/*
 * Turns measured applications into the texts and keywords of search results. The sizes are summed
 * first, and title and description are then built from the same total, so the two agree. When a
 * data item was measured only in part, the total is worded as a minimum.
 */
#include "SpotlightAppEntry.h"

#include "support/DateText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <algorithm>
#include <limits>

namespace korvane::app {

namespace {

// Checks before adding, because signed overflow is undefined. With b = 20 and a = max - 10, a is
// above max - 20, so the result is max instead of a wrapped number.
std::int64_t saturatingSum(std::int64_t a, std::int64_t b)
{
    if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return a + b;
}

} // namespace

SpotlightAppEntry SpotlightAppEntry::make(const InstalledApplication& application, Date checkedAt,
                                          const TextLocale& locale)
{
    const std::int64_t data =
        saturatingSum(application.cacheBytes(), application.nonCacheDataBytes());
    const std::int64_t total = saturatingSum(application.applicationBytes, data);
    const bool partial =
        std::any_of(application.dataItems.begin(), application.dataItems.end(),
                    [](const ApplicationDataItem& item) { return item.isPartial; });
    const std::string totalText = ByteFormat::string(total, locale);

    SpotlightAppEntry entry;
    // SpotlightAppSizes removes uninstalled applications by this value, so it has to stay the
    // bundle's path.
    entry.id = application.path;
    entry.appURL = application.path;
    entry.checkedAt = checkedAt;
    entry.title = partial ? localized("%@ — uses at least %@", "Search result title: app and size",
                                      {application.name, totalText})
                          : localized("%@ — uses %@", "Search result title: app and size",
                                      {application.name, totalText});
    std::vector<std::string> parts;
    parts.push_back(partial
                        ? localized("Uses at least %@", "Search result: total size", {totalText})
                        : localized("Uses %@", "Search result: total size", {totalText}));
    // Without data the total is the application's own size, and a breakdown would only repeat it.
    // With 300 bytes of application and 200 of data, the parts are the total 500, the app 300, the
    // data 200 and the date.
    if (data >= 1) {
        parts.push_back(localized("app %@", "Search result: size of the app itself",
                                  {ByteFormat::string(application.applicationBytes, locale)}));
        parts.push_back(localized("data and caches %@", "Search result: size of the app's data",
                                  {ByteFormat::string(data, locale)}));
    }
    parts.push_back(localized("checked %@", "Search result: the day the size was measured",
                              {DateText::medium(checkedAt, locale)}));
    // The separator goes before each part except the first, so none is left at either end.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        entry.description += (i == 0 ? "" : " · ") + parts[i];
    }
    for (const std::string& keyword : {application.name, application.bundleIdentifier}) {
        if (!keyword.empty()) {
            entry.keywords.push_back(keyword);
        }
    }
    return entry;
}

std::vector<SpotlightAppEntry> SpotlightAppEntry::make(const ApplicationScanResult& result,
                                                       Date checkedAt, const TextLocale& locale)
{
    std::vector<SpotlightAppEntry> entries;
    entries.reserve(result.applications.size());
    for (const auto& application : result.applications) {
        entries.push_back(make(application, checkedAt, locale));
    }
    return entries;
}

} // namespace korvane::app
