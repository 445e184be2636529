#include "model/StorageGroupPresentation.h"

#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "vocabulary/StorageCategory.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace korvane::app {

std::optional<std::string> StorageGroupPresentation::shareText(std::int64_t bytes,
                                                               std::int64_t totalBytes)
{
    if (totalBytes < 1)
        return std::nullopt;
    const double percent =
        std::round(static_cast<double>(bytes) / static_cast<double>(totalBytes) * 100.0);
    if (percent < 1)
        return localized("Less than 1% of your disk", "Storage group page: share of the disk");
    return localized("%lld%% of your disk", "Storage group page: share of the disk",
                     {static_cast<std::int64_t>(percent)});
}

std::string StorageGroupPresentation::description(std::optional<DisplayGroup> group)
{
    switch (group.value_or(DisplayGroup::unclassified)) {
    case DisplayGroup::appleIntelligence:
        return localized("Models and voices macOS downloads for Apple Intelligence, Siri and "
                         "translation. macOS manages them; Korvane only measures them.",
                         "Storage group page: what the group holds");
    case DisplayGroup::developer:
        return localized("Xcode, simulators, and the caches of developer tools and package "
                         "managers. Most of it can be downloaded or built again.",
                         "Storage group page: what the group holds");
    case DisplayGroup::virtualMachines:
        return localized("Docker, OrbStack, UTM and other virtual machines, with their disk images.",
                         "Storage group page: what the group holds");
    case DisplayGroup::systemData:
        return localized("What macOS couldn't put in another group: what apps keep in your "
                         "Library, caches, logs, temporary files, swap, system downloads and more.",
                         "Storage group page: what the group holds");
    case DisplayGroup::personal:
        return localized("iPhone and iPad backups, Mail and Messages attachments, music and "
                         "podcast downloads, iCloud Drive copies and old files in Downloads.",
                         "Storage group page: what the group holds");
    case DisplayGroup::unclassified:
        break;
    }
    // Localised once per run and then reused.
    static const std::string remainder =
        localized("Apps, documents, photos and macOS. Korvane doesn't sort these into groups, "
                  "but you can look through them in Explore.",
                  "Storage group page: what the group holds");
    return remainder;
}

bool StorageGroupPresentation::isReadyForCleanup(const PlanItem& item)
{
    const StorageCategory category = item.finding.category;
    const SafetyLevel level = item.finding.safety.level;
    return item.kind == PlanItem::Kind::automatic && item.isRecommended &&
           !item.action.isPermanent() && !item.finding.orphan &&
           (level == SafetyLevel::safe || level == SafetyLevel::recoverable) &&
           category != StorageCategory::developer && category != StorageCategory::containersAndVMs &&
           category != StorageCategory::packageCaches &&
           item.action.mechanism == CleanupMechanism::trash &&
           item.action.safety.automaticCleanupAllowed;
}

std::optional<StorageGroupPresentation::Page>
StorageGroupPresentation::make(const std::string& partID, const Inputs& in)
{
    if (!in.storage)
        return std::nullopt;
    const auto found = std::ranges::find(in.storage->parts, partID,
                                         &HomePresentation::Storage::Part::id);
    if (found == in.storage->parts.end())
        return std::nullopt;
    const HomePresentation::Storage::Part& part = *found;
    Page page;
    page.id = partID;
    page.group = part.group;
    page.title = part.title;
    page.total = part.shown;
    page.share = shareText(part.bytes, in.storage->totalBytes);
    page.description =
        (part.id == HomePresentation::reservedID || part.id == HomePresentation::gamesID ||
         part.id == HomePresentation::notMeasuredID) &&
                part.explanation
            ? *part.explanation
            : description(part.group);
    if (!part.group)
        return page;
    const DisplayGroup group = *part.group;

    std::vector<const PlanItem*> groupItems;
    std::set<std::string> readyRules;
    std::int64_t readyBytes = 0;
    std::size_t readyCount = 0;
    if (in.planItems)
        for (const PlanItem& item : *in.planItems) {
            if (displayGroup(item.finding.rule.category) != group)
                continue;
            groupItems.push_back(&item);
            if (isReadyForCleanup(item)) {
                readyRules.insert(item.finding.rule.id);
                readyBytes = saturatingAdd(readyBytes, item.action.estimatedBytes);
                ++readyCount;
            }
        }

    std::vector<std::int64_t> growths; // 7-day growths of the group's recipes
    if (in.snapshot)
        for (const auto& [ruleID, measurement] : in.snapshot->measurements) {
            if (displayGroup(measurement.category) != group || measurement.allocatedBytes <= 0)
                continue;
            Location location;
            location.id = measurement.ruleID.str();
            location.title = in.title ? in.title(measurement.ruleID.str()) : measurement.ruleID.str();
            location.bytes = measurement.allocatedBytes;
            if (in.findings)
                if (const auto finding = std::ranges::find_if(
                        *in.findings,
                        [&](const StorageFinding& f) { return f.rule.id == measurement.ruleID.str(); });
                    finding != in.findings->end())
                    location.findingID = finding->id;
            location.isReady = readyRules.contains(measurement.ruleID.str());
            page.locations.push_back(std::move(location));
            if (in.histories && in.hasWeekOldSnapshot)
                if (const auto history = in.histories->find(measurement.ruleID.str());
                    history != in.histories->end() && history->second.growth7d)
                    growths.push_back(*history->second.growth7d);
        }
    std::ranges::sort(page.locations, [](const Location& a, const Location& b) {
        if (a.bytes != b.bytes)
            return a.bytes > b.bytes;
        return a.title < b.title;
    });
    if (!growths.empty()) {
        const std::int64_t change = saturatingSum(growths);
        const auto size = clampedCast<std::int64_t>(magnitude(change));
        if (size > 99'999'999)
            page.change =
                localized(change > 0 ? "Up %@ in the last 7 days" : "Down %@ in the last 7 days",
                          "Storage group page: the 7-day change", {ByteFormat::string(size)});
        else
            page.change = localized("About the same as 7 days ago",
                                    "Storage group page: the 7-day change");
    }
    if (readyBytes >= 1)
        page.cleanUpLine = localized("About %@ here is ready to clean up",
                                     "Storage group page: what Clean Up offers",
                                     {ByteFormat::string(readyBytes)});
    else if (readyCount < groupItems.size())
        page.cleanUpLine = localized("More options for these are in Clean Up",
                                     "Storage group page: what Clean Up offers");
    if (in.series)
        for (const SeriesPoint& point : *in.series) {
            const auto bytes = point.groupBytes.find(group);
            page.trend.push_back(
                static_cast<double>(bytes == point.groupBytes.end() ? 0 : bytes->second) / 1e9);
        }
    return page;
}

} // namespace korvane::app
