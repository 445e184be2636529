/*
 * Turns one set of inputs into the texts and figures of the menu-bar panel. make settles the state
 * first and fills in the figures only when that state is ready, handing the sorting, naming and
 * dating to the smaller functions. The scan button, the scan status line and the application
 * search are worked out apart from it, from their own arguments. Nothing is kept between calls but
 * a few fixed texts.
 */
#include "window/MenuBarPresentation.h"

#include "components/TextScale.h"
#include "support/Localized.h"
#include "support/TextCompare.h"
#include "support/TrimmedText.h"
#include "text/ByteFormat.h"
#include "window/RelativeTimeText.h"
#include "window/ScanStatus.h"

#include <algorithm>

namespace korvane::app {

using Kind = MenuBarPresentation::State::Kind;

std::string MenuBarPresentation::loadingText()
{
    // Looked up on the first call and kept from then on; later calls return a copy. The other
    // texts held in statics here behave the same way.
    static const std::string text =
        localized("Checking your storage…", "Menu-bar panel while the history loads");
    return text;
}

std::string MenuBarPresentation::historyUnavailableText()
{
    static const std::string text =
        localized("Korvane couldn't open its history. Open Korvane to see what happened.",
                  "Menu-bar panel when the history failed to load");
    return text;
}

std::string MenuBarPresentation::notScannedText()
{
    static const std::string text = localized("Scan your Mac to see what uses your storage.",
                                              "Menu-bar panel before the first scan");
    return text;
}

std::optional<std::string> MenuBarPresentation::blockedMessage(bool needsLegalAcceptance)
{
    static const std::string text = localized("Accept the Terms of Use to continue.",
                                              "Menu-bar panel while the terms are not accepted");
    if (needsLegalAcceptance)
        return text;
    return std::nullopt;
}

std::string MenuBarPresentation::lastCheckText(Date lastCheck, Date now, const TextLocale& locale)
{
    // No value comes back under 60 seconds or for a date ahead of now, which leads to the second
    // text. At 59 s the panel says "Checked just now", at 300 s "Checked 5 minutes ago".
    if (auto ago = measuredAgoText(lastCheck, now, locale, RelativeUnitsStyle::full))
        return localized("Checked %@",
                         "Menu-bar panel: when storage was last measured; the placeholder is "
                         "how long ago, such as 5 minutes ago",
                         {*ago});
    return localized("Checked just now", "Menu-bar panel: storage was measured under a minute ago");
}

MenuBarPresentation::ScanControl MenuBarPresentation::scanControl(const State& state,
                                                                  bool userScanRunning)
{
    // The two values are decided apart: the title follows the running scan, the permission follows
    // the state. A blocked panel can therefore carry "Stop Scan" with its actions still not
    // allowed.
    return {userScanRunning ? localized("Stop Scan", "Menu-bar panel button")
                            : localized("Scan Now", "Menu-bar panel button"),
            state.kind == Kind::notScanned || state.kind == Kind::ready};
}

std::optional<std::string> MenuBarPresentation::scanStatusLine(bool scanning,
                                                               std::optional<double> fraction)
{
    if (!scanning)
        return std::nullopt;
    // Two cases end in the text without a number: no fraction reported yet, and a fraction for
    // which scanPercent gives no percentage.
    const auto percent = fraction ? scanPercent(*fraction) : std::nullopt;
    if (!percent)
        return localized("Scanning…", "Menu-bar panel while a scan runs");
    return localized("Scanning %lld%%", "Menu-bar panel; the placeholder is a whole percentage",
                     {*percent});
}

std::vector<MenuBarPresentation::Group>
MenuBarPresentation::topGroupsOf(const HomePresentation::Storage& storage)
{
    // Sorting happens on a copy, because storage is read-only here and its parts keep their own
    // order.
    std::vector<HomePresentation::Storage::Part> parts;
    for (const auto& part : storage.parts)
        if (part.group && part.bytes > 0)
            parts.push_back(part);
    // Equal sizes keep the order of storage.parts, so rows do not trade places between refreshes.
    // Sizes 5, 9, 0, 5 give 9, the first 5, then the second 5; the 0 was dropped above.
    std::stable_sort(parts.begin(), parts.end(),
                     [](const auto& a, const auto& b) { return a.bytes > b.bytes; });
    std::vector<Group> groups;
    for (std::size_t i = 0; i < parts.size() && i < 3; ++i)
        groups.push_back({parts[i].id, parts[i].title, parts[i].shown});
    return groups;
}

MenuBarPresentation MenuBarPresentation::make(const Inputs& inputs, FreeSpaceStyle style, Date now,
                                              const TextLocale& locale)
{
    MenuBarPresentation p;
    p.isDemo = inputs.isDemo;
    // The ready branch dereferences both values, so one without the other counts as having no
    // figures.
    const bool hasFigures = inputs.storage && inputs.lastCheck;
    // The order of these checks is the order of precedence: unaccepted terms hide everything else,
    // even figures that are already there.
    if (const auto message = blockedMessage(inputs.needsLegalAcceptance)) {
        p.state = {Kind::blocked, *message};
        return p;
    }
    // A load error takes over the panel only when there is nothing to show. With figures at hand
    // the remaining checks decide, and a loaded history still ends in ready.
    if (inputs.loadError && !hasFigures) {
        p.state = {Kind::historyUnavailable, {}};
        return p;
    }
    // Figures alone are not enough: until the history is loaded the panel stays in the loading
    // state.
    if (!inputs.isLoaded) {
        p.state = {Kind::loading, {}};
        return p;
    }
    if (!hasFigures) {
        p.state = {Kind::notScanned, {}};
        return p;
    }
    p.state = {Kind::ready, {}};
    const auto& storage = *inputs.storage;
    // The available style words its line from the volume, while the other style uses the free size
    // already formatted in storage.
    if (style == FreeSpaceStyle::available)
        p.freeLine = bigFreeSpaceText(inputs.volume, style);
    else
        p.freeLine = localized("%@ free", "Big free-space number; the placeholder is a size",
                               {storage.freeShown});
    p.usedLine = HomePresentation::usedLine(storage);
    p.purgeableLine = freeSpaceShortSubline(inputs.volume, style);
    p.topGroups = topGroupsOf(storage);
    // A selection of zero leaves cleanUpShown unset rather than showing a size of nothing.
    if (inputs.selectedCleanupBytes >= 1)
        p.cleanUpShown = ByteFormat::estimate(inputs.selectedCleanupBytes);
    p.checkedLine = lastCheckText(*inputs.lastCheck, now, locale);
    return p;
}

MenuBarPresentation::Match MenuBarPresentation::matchOf(const InstalledApplication& application)
{
    // One partly measured item makes the total a lower bound, hence "at least" in the text.
    const bool partial = std::any_of(application.dataItems.begin(), application.dataItems.end(),
                                     [](const auto& item) { return item.isPartial; });
    const std::string size = ByteFormat::string(application.totalBytes());
    return {application.path, application.name,
            partial
                ? localized("Uses at least %@",
                            "Menu-bar app search: part of the app couldn't be measured; "
                            "the placeholder is a size",
                            {size})
                : localized("Uses %@", "Menu-bar app search; the placeholder is a size", {size})};
}

MenuBarPresentation::SearchResult
MenuBarPresentation::searchMatches(const std::string& query,
                                   const std::optional<std::vector<InstalledApplication>>& apps,
                                   bool measuringApplications)
{
    // A missing list and an empty one differ: without a list the result is a message, while an
    // empty list gives an empty set of matches.
    if (!apps)
        return {measuringApplications
                    ? localized("Measuring apps…", "Menu-bar app search while apps are measured")
                    : localized("Apps haven't been measured yet.",
                                "Menu-bar app search before apps were measured")};
    // Both sides are case-folded before comparing, and the query loses its outer white space, so "
    // PHOTO " finds "Photos".
    const std::string needle = TextCompare::caseFolded(trimmedWhiteSpace(query));
    std::vector<Match> matches;
    // An empty needle is found in every name, so without this return a blank query would list the
    // largest applications.
    if (needle.empty())
        return {matches};
    // Pointers into apps avoid copying whole records; they stay valid because apps is not changed
    // during the call.
    std::vector<const InstalledApplication*> kept;
    for (const auto& application : *apps)
        if (TextCompare::caseFolded(application.name).find(needle) != std::string::npos)
            kept.push_back(&application);
    std::stable_sort(kept.begin(), kept.end(), [](const auto* a, const auto* b) {
        return a->totalBytes() > b->totalBytes();
    });
    // Texts are built only for the five largest matches, after sorting.
    for (std::size_t i = 0; i < kept.size() && i < 5; ++i)
        matches.push_back(matchOf(*kept[i]));
    return {matches};
}

int menuBarPanelWidth(double factor)
{
    // A factor of 1.25 gives 400, and 1.003 gives 320.96, rounded to 321.
    return static_cast<int>(roundHalfAway(320.0 * factor));
}

} // namespace korvane::app
