#include "timeline/HeroSummaryBuilder.h"

#include "records/FolderSizes.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "timeline/ContributorTitle.h"
#include "timeline/NamedChange.h"
#include "timeline/PeriodSentences.h"
#include "timeline/RelativePeriod.h"
#include "timeline/SystemDataChanges.h"
#include "timeline/TimeRange.h"
#include "timeline/TimelineEngine.h"
#include "timeline/TimelineOrder.h"
#include "timeline/internal/EventText.h"
#include "timeline/internal/SortedSnapshots.h"
#include "vocabulary/DisplayGroup.h"
#include "vocabulary/StorageCategory.h"

#include <algorithm>
#include <ranges>
#include <set>

namespace korvane {

namespace {

constexpr std::uint64_t groupRowThreshold = 100'000'000;
constexpr std::size_t maximumContributors = 3;
constexpr std::size_t maximumFolderRows = 2;
constexpr std::string_view minusSign = "\u2212";

bool showsAmount(const std::string& text)
{
    return text.starts_with('+') || text.starts_with(minusSign);
}

std::string storageUse()
{
    return localized("Storage use", "What the headline of what changed speaks of");
}

std::vector<HeroContributor> contributorsOf(const TimelineEngine& engine,
                                            const std::map<std::string, std::int64_t>& ruleDeltas,
                                            std::int64_t usedDelta, const StorageSnapshot& latest)
{
    // In ascending id order from the map, so equal magnitudes keep that order.
    std::vector<NamedChange> sameSign;
    for (const auto& [id, delta] : ruleDeltas) {
        if (usedDelta >= 0 ? delta > 0 : delta < 0) {
            sameSign.push_back({id, delta});
        }
    }
    sortByMagnitudeStable(sameSign);
    std::vector<HeroContributor> contributors;
    for (const NamedChange& change : sameSign) {
        if (contributors.size() == maximumContributors) {
            break;
        }
        const auto rule = engine.rules.find(change.name);
        contributors.push_back(
            {change.name, contributorTitle(engine, change.name, &latest), change.bytes,
             rule == engine.rules.end() ? AttributionKind::inferred : rule->second.attribution});
    }
    return contributors;
}

// The recipes' changes by event group, except those of the storage map's
// Containers & VMs block, which go to `virtualMachines`: the developer data
// row is then the map's Developer block, and each row the change of one
// block the map shows.
std::map<EventGroup, std::int64_t> groupSums(const TimelineEngine& engine,
                                             const std::map<std::string, std::int64_t>& ruleDeltas,
                                             const StorageSnapshot& latest,
                                             std::int64_t& virtualMachines)
{
    std::map<EventGroup, std::int64_t> sums;
    virtualMachines = 0;
    for (const auto& [id, delta] : ruleDeltas) {
        if (delta == 0) {
            continue;
        }
        std::optional<StorageCategory> category;
        if (const auto rule = engine.rules.find(id); rule != engine.rules.end()) {
            category = rule->second.category;
        } else if (const auto measurement = latest.measurements.find(id);
                   measurement != latest.measurements.end()) {
            category = measurement->second.category;
        }
        if (category && displayGroup(*category) == DisplayGroup::virtualMachines) {
            virtualMachines = saturatingAdd(virtualMachines, delta);
        } else if (category) {
            std::int64_t& sum = sums[eventGroup(*category)];
            sum = saturatingAdd(sum, delta);
        }
    }
    return sums;
}

std::vector<NamedChange> folderCandidates(const TimelineEngine& engine,
                                          const TimelineEngine::Accumulated& accumulated,
                                          bool systemDataHasTotal, const StorageSnapshot& latest)
{
    std::vector<NamedChange> folders;
    for (const auto& [path, bytes] : accumulated.folderChanges) {
        if (systemDataHasTotal && FolderSizes::libraryArea(path)) {
            continue; // System Data's own change already covers application data
        }
        if (internal::reaches(bytes, engine.groupEventThreshold)) {
            folders.push_back({path, bytes});
        }
    }
    sortByMagnitude(folders);
    if (folders.size() > maximumFolderRows) {
        folders.resize(maximumFolderRows);
    }
    std::map<std::string, std::string> labels;
    if (latest.folders && latest.folders->labels) {
        labels = *latest.folders->labels;
    }
    for (const auto& [path, label] : accumulated.folderLabels) {
        labels[path] = label;
    }
    const std::optional<std::map<std::string, std::string>> knownLabels(std::move(labels));
    for (NamedChange& folder : folders) {
        folder.name = FolderSizes::displayName(folder.name, knownLabels);
    }
    return folders;
}

struct Rows {
    std::vector<HeroRow> rows; // the shown rows
    bool totalRoundsToZero = false;
    std::string total;
};

// Rows of `candidates` and a remainder, rounded so that they add up to the
// shown total; candidates whose rows round to zero are removed (all of one
// title together) and their bytes flow into the remainder on the next pass.
Rows roundedRows(std::vector<NamedChange>& candidates, std::int64_t usedDelta)
{
    for (;;) {
        std::vector<HeroRow> rows;
        std::vector<std::int64_t> parts;
        std::int64_t rowSum = 0;
        for (const NamedChange& candidate : candidates) {
            rows.emplace_back(candidate.name, candidate.bytes);
            parts.push_back(candidate.bytes);
            rowSum = saturatingAdd(rowSum, candidate.bytes);
        }
        const std::int64_t rest = saturatingSubtract(usedDelta, rowSum);
        parts.push_back(rest);
        const RoundedBreakdown first = ByteFormat::breakdown(usedDelta, parts);
        parts.pop_back();
        if (showsAmount(first.parts.back())) {
            const bool smallerThanEvery =
                !rows.empty() && std::ranges::all_of(rows, [&](const HeroRow& row) {
                    return magnitude(rest) < magnitude(row.bytes);
                });
            rows.emplace_back(
                smallerThanEvery ? localized("Other smaller changes",
                                             "A row of the headline: the changes too small to name")
                                 : localized("Other changes",
                                             "A row of the headline: the changes not named above"),
                rest);
            parts.push_back(rest);
        }
        const RoundedBreakdown second = ByteFormat::breakdown(usedDelta, parts);

        std::set<std::string> drop;
        Rows result{{}, second.totalRoundsToZero, second.total};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (showsAmount(second.parts[i])) {
                rows[i].shown = second.parts[i];
                result.rows.push_back(std::move(rows[i]));
            } else if (std::ranges::any_of(candidates, [&](const NamedChange& candidate) {
                           return candidate.name == rows[i].title;
                       })) {
                drop.insert(rows[i].title);
            }
        }
        if (drop.empty()) {
            return result;
        }
        std::erase_if(candidates,
                      [&](const NamedChange& candidate) { return drop.contains(candidate.name); });
    }
}

} // namespace

HeroSummary heroSummary(const TimelineEngine& engine, std::span<const StorageSnapshot> snapshots,
                        Date now, const TextLocale& calendar)
{
    const internal::SortedSnapshots sortedSnapshots(snapshots);
    const auto sorted = sortedSnapshots.view();
    if (sorted.empty()) {
        return HeroSummary::empty();
    }
    const StorageSnapshot& latest = sorted.back();
    HeroSummary summary;
    if (sorted.size() == 1) {
        summary.state = HeroSummary::State::baselineOnly;
        summary.headline = localized("Baseline recorded",
                                     "Korvane's first scan, which later changes are compared with");
        summary.periodStart = latest.date;
        return summary;
    }

    const Date since = startDate(TimeRange::week, now).value();
    const TimelineEngine::Accumulated accumulated = engine.accumulate(sorted, since, true);
    // Places measured for the first time are Korvane seeing more, not
    // storage changing: the growth they take up is left out, as What
    // Changed's events leave it out, so the headline and the events give one
    // figure for the period.
    const std::int64_t usedDelta =
        saturatingSubtract(accumulated.usedDelta, accumulated.newlyMeasuredGrowth);
    const Date baseDate = accumulated.base ? accumulated.base->date : latest.date;
    const RelativePeriod period = relativePeriod(baseDate, now, calendar);

    const std::int64_t ruleSum = saturatingSum(accumulated.ruleDeltas | std::views::values);
    auto contributors = contributorsOf(engine, accumulated.ruleDeltas, usedDelta, latest);
    std::int64_t named = 0;
    for (const HeroContributor& contributor : contributors) {
        named = saturatingAdd(named, contributor.bytes);
    }

    std::int64_t virtualMachines = 0;
    auto sums = groupSums(engine, accumulated.ruleDeltas, latest, virtualMachines);
    const SystemDataChanges changes = SystemDataChanges::make(sorted, since, engine);
    // System Data as the map and its own page show it; what its total holds
    // beside the named parts is not measured yet and stays with the rest.
    const std::int64_t systemDataChange = changes.shownBytes.value_or(changes.namedBytes);
    if (systemDataChange != 0 || sums.contains(EventGroup::systemData)) {
        sums[EventGroup::systemData] = systemDataChange;
    }

    std::vector<NamedChange> candidates;
    for (const auto& [group, bytes] : sums) {
        if (magnitude(bytes) >= groupRowThreshold) {
            candidates.push_back({title(group), bytes});
        }
    }
    if (magnitude(virtualMachines) >= groupRowThreshold) {
        candidates.push_back({title(DisplayGroup::virtualMachines), virtualMachines});
    }
    for (NamedChange& folder :
         folderCandidates(engine, accumulated, changes.totalBytes.has_value(), latest)) {
        candidates.push_back(std::move(folder));
    }
    sortByMagnitude(candidates);
    Rows rows = roundedRows(candidates, usedDelta);

    summary.subject = storageUse();
    summary.deltaBytes = usedDelta;
    summary.periodDescription = period.periodDescription();
    summary.periodStart = baseDate;
    summary.usedDelta = usedDelta;
    summary.unattributedBytes = saturatingSubtract(usedDelta, ruleSum);
    summary.comparedWith = period.comparedWith();
    summary.comparedWithSentence = comparedWithSentence(period);
    summary.smallChangeSentence = smallChangeSentence(period);

    const bool significant =
        internal::reaches(usedDelta, engine.groupEventThreshold) ||
        std::ranges::any_of(candidates, [&](const NamedChange& candidate) {
            return internal::reaches(candidate.bytes, engine.groupEventThreshold);
        });
    if (!significant) {
        summary.state = HeroSummary::State::noSignificantChange;
        summary.headline = noChangeHeadline(period);
        return summary;
    }
    summary.state = HeroSummary::State::change;
    summary.headline = rows.totalRoundsToZero ? sameHeadline(period)
                                              : changeHeadline(period, usedDelta > 0, rows.total);
    summary.contributors = std::move(contributors);
    summary.otherBytes = saturatingSubtract(ruleSum, named);
    summary.rows = std::move(rows.rows);
    return summary;
}

} // namespace korvane
