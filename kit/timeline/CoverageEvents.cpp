#include "timeline/CoverageEvents.h"

#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "text/TextLanguage.h"
#include "timeline/ContributorTitle.h"
#include "timeline/NamedChange.h"
#include "timeline/TimelineEngine.h"
#include "timeline/TimelineOrder.h"
#include "timeline/internal/EventText.h"

#include <ranges>
#include <set>

namespace korvane {

namespace {

constexpr std::string_view namesComment =
    "The placeholders are one to three location names and a size";
constexpr std::string_view togetherComment = "Said of more than three locations";

std::vector<std::string> sortedKeys(const std::map<std::string, std::int64_t>& places)
{
    std::vector<std::string> keys;
    keys.reserve(places.size());
    for (const auto& [id, bytes] : places) {
        keys.push_back(id); // a map iterates in ascending key order
    }
    return keys;
}

StorageEvent coverageEvent(std::string id, const StorageSnapshot& newer, StorageEvent::Kind kind)
{
    StorageEvent event;
    event.id = std::move(id);
    event.date = newer.date;
    event.kind = kind;
    event.attribution = AttributionKind::identified;
    event.confidence = Confidence::high;
    event.isMeasured = true;
    return event;
}

} // namespace

std::map<std::size_t, CoverageChange> coverageChanges(std::span<const StorageSnapshot> snapshots)
{
    std::map<std::size_t, CoverageChange> changes;
    std::set<std::string> lost;
    for (std::size_t c = 0; c < snapshots.size(); ++c) {
        const StorageSnapshot& snapshot = snapshots[c];
        const std::set<std::string> skipped(snapshot.coverage.skippedForAccess.begin(),
                                            snapshot.coverage.skippedForAccess.end());
        CoverageChange change;
        for (auto it = lost.begin(); it != lost.end();) {
            const auto measured = snapshot.measurements.find(*it);
            if (!skipped.contains(*it) && measured != snapshot.measurements.end() &&
                !measured->second.isCarriedForward) {
                change.checkedAgain[*it] = measured->second.allocatedBytes;
                it = lost.erase(it);
            } else {
                ++it;
            }
        }
        const StorageSnapshot& reference = snapshots[c > 0 ? c - 1 : c];
        for (const std::string& id : skipped) {
            if (lost.contains(id)) {
                continue;
            }
            const auto previous = reference.measurements.find(id);
            if (previous == reference.measurements.end() || previous->second.allocatedBytes <= 0) {
                continue;
            }
            lost.insert(id);
            if (c > 0) {
                change.notChecked[id] = previous->second.allocatedBytes;
            }
        }
        if (!change.notChecked.empty() || !change.checkedAgain.empty()) {
            changes.emplace(c, std::move(change));
        }
    }
    return changes;
}

std::optional<std::string> locationNames(const TimelineEngine& engine,
                                         const std::map<std::string, std::int64_t>& places,
                                         const StorageSnapshot& snapshot)
{
    if (places.size() > 3) {
        return std::nullopt;
    }
    std::vector<NamedChange> ordered;
    for (const auto& [id, bytes] : places) {
        ordered.push_back({id, bytes});
    }
    sortByValue(ordered);
    std::vector<std::string> titles;
    for (const NamedChange& place : ordered) {
        titles.push_back(contributorTitle(engine, place.name, &snapshot));
    }
    return TextLanguage::pairList(titles);
}

StorageEvent notCheckedEvent(const TimelineEngine& engine,
                             const std::map<std::string, std::int64_t>& notChecked,
                             const StorageSnapshot& older, const StorageSnapshot& newer)
{
    std::set<AccessTier> missing;
    for (const auto& [id, bytes] : notChecked) {
        if (const auto rule = engine.rules.find(id);
            rule != engine.rules.end() &&
            !newer.coverage.enabledTiers.contains(rule->second.access)) {
            missing.insert(rule->second.access);
        }
    }
    const auto& olderTiers = older.coverage.enabledTiers;
    std::optional<std::string> cause;
    if (olderTiers.contains(AccessTier::fullDiskAccess) &&
        !newer.coverage.enabledTiers.contains(AccessTier::fullDiskAccess)) {
        cause = localized("Full Disk Access is off.", "Why Korvane couldn't check some locations");
    } else if (missing.contains(AccessTier::downloads) &&
               olderTiers.contains(AccessTier::downloads)) {
        cause = localized("Access to your Downloads folder is off.",
                          "Why Korvane couldn't check some locations");
    }

    std::string detail;
    if (!cause) {
        detail = notChecked.size() == 1 ? localized("macOS didn't let Korvane read it.",
                                                    "Why Korvane couldn't check one location")
                                        : localized("macOS didn't let Korvane read them.",
                                                    "Why Korvane couldn't check several locations");
        detail += ' ';
    }
    const std::string total = ByteFormat::string(saturatingSum(notChecked | std::views::values));
    if (const auto names = locationNames(engine, notChecked, older)) {
        detail += localized("%@ measured %@ last time.", namesComment, {*names, total});
    } else {
        detail += localized("Together they measured %@ last time.", togetherComment, {total});
    }
    detail += ' ';
    detail += localized("Korvane keeps that size until it can check again, so this isn't counted "
                        "as growth or cleanup.",
                        "Said of locations Korvane couldn't check");

    StorageEvent event = coverageEvent("not-checked-" + internal::snapshotText(newer), newer,
                                       StorageEvent::Kind::coverageLost);
    event.title = localizedPlural("Korvane couldn't check %lld location this time",
                                  "Korvane couldn't check %lld locations this time",
                                  clampedCast<std::int64_t>(notChecked.size()),
                                  "Locations a scan couldn't read");
    if (cause) {
        event.causeLabel = causeLabel(AttributionKind::identified);
        event.cause = std::move(cause);
    }
    event.detail = std::move(detail);
    event.ruleIDs = sortedKeys(notChecked);
    return event;
}

std::string checkedAgainDetail(const TimelineEngine& engine,
                               const std::map<std::string, std::int64_t>& checkedAgain,
                               const StorageSnapshot& newer)
{
    const std::string total = ByteFormat::string(saturatingSum(checkedAgain | std::views::values));
    std::string detail;
    if (const auto names = locationNames(engine, checkedAgain, newer)) {
        detail = localized("%@ measured %@ this time.", namesComment, {*names, total});
    } else {
        detail = localized("Together they measured %@ this time.", togetherComment, {total});
    }
    detail += ' ';
    detail += checkedAgain.size() == 1
                  ? localized("Any change while Korvane couldn't check it isn't counted as growth "
                              "or cleanup.",
                              "Said of one location Korvane can check again")
                  : localized("Any change while Korvane couldn't check them isn't counted as "
                              "growth or cleanup.",
                              "Said of locations Korvane can check again");
    return detail;
}

StorageEvent checkedAgainEvent(const TimelineEngine& engine,
                               const std::map<std::string, std::int64_t>& checkedAgain,
                               const StorageSnapshot& newer)
{
    StorageEvent event = coverageEvent("checked-again-" + internal::snapshotText(newer), newer,
                                       StorageEvent::Kind::coverageChanged);
    event.title = localizedPlural(
        "Korvane can check %lld location again", "Korvane can check %lld locations again",
        clampedCast<std::int64_t>(checkedAgain.size()), "Locations a scan could read again");
    event.detail = checkedAgainDetail(engine, checkedAgain, newer);
    event.ruleIDs = sortedKeys(checkedAgain);
    return event;
}

std::optional<StorageEvent> newlyMeasuredEvent(
    const TimelineEngine& engine, const std::map<std::string, std::int64_t>& newlyMeasured,
    const std::map<std::string, std::int64_t>& checkedAgain, const StorageSnapshot& newer)
{
    std::map<std::string, std::int64_t> places;
    for (const auto& [id, bytes] : newlyMeasured) {
        if (!checkedAgain.contains(id)) {
            places.emplace(id, bytes);
        }
    }
    const std::int64_t total = saturatingSum(places | std::views::values);
    if (places.empty() || total < engine.groupEventThreshold) {
        return std::nullopt;
    }
    StorageEvent event = coverageEvent("coverage-" + internal::snapshotText(newer), newer,
                                       StorageEvent::Kind::coverageChanged);
    event.title = localizedPlural(
        "Korvane can now measure %lld more location", "Korvane can now measure %lld more locations",
        clampedCast<std::int64_t>(places.size()), "Locations a scan measured for the first time");
    event.detail = localized("%@ is newly measured. It existed before, so it isn't counted as "
                             "growth.",
                             "Locations measured for the first time; the placeholder is a size",
                             {ByteFormat::string(total)});
    event.ruleIDs = sortedKeys(places);
    return event;
}

std::string coverageSentence(std::int64_t count, ScanCoverage::Level level)
{
    constexpr std::string_view comment = "The first scan's reach; the placeholder is a count";
    switch (level) {
    case ScanCoverage::Level::full:
        return localizedPlural("Korvane measured %lld location with full coverage.",
                               "Korvane measured %lld locations with full coverage.", count,
                               comment);
    case ScanCoverage::Level::extended:
        return localizedPlural("Korvane measured %lld location with extended coverage.",
                               "Korvane measured %lld locations with extended coverage.", count,
                               comment);
    case ScanCoverage::Level::limited:
        break;
    }
    return localizedPlural("Korvane measured %lld location with limited coverage.",
                           "Korvane measured %lld locations with limited coverage.", count,
                           comment);
}

} // namespace korvane
