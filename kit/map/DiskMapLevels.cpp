// The block builders and the levels below the top: System Data's parts, a
// display group's recipes, a recipe's items, the applications, a top folder's
// subfolders and the parts of the hidden space.

#include "map/DiskMap.h"
#include "map/MapLevel.h"
#include "map/MapPaths.h"
#include "map/internal/MapTexts.h"
#include "paths/PathText.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "support/PathNesting.h"

#include <algorithm>
#include <ranges>

namespace korvane {

using PlaceKind = MapBlock::Place::Kind;

namespace {

// A rest is worth a block of its own when it is more than a hundredth of
// the whole.
bool restIsShown(std::int64_t whole, std::int64_t rest)
{
    return whole / 100 < rest;
}

} // namespace

// --- Block builders ---

SystemDataBreakdown DiskMap::systemDataBreakdown(const StorageSnapshot& snapshot) const
{
    if (const auto made = m_systemDataBreakdowns.find(snapshot.date);
        made != m_systemDataBreakdowns.end()) {
        return made->second;
    }
    return SystemDataBreakdown::make(snapshot, m_history, m_engine);
}

std::optional<MapBlock>
DiskMap::systemDataPartBlock(const SystemDataBreakdown::Part& part,
                             const SystemDataBreakdown* baselineBreakdown) const
{
    if (!part.bytes || *part.bytes < 1) {
        return std::nullopt;
    }
    const std::string rawID(rawValue(part.id));
    std::optional<std::int64_t> delta;
    const bool recorded = m_changes && m_changes->systemDataParts.contains(rawID);
    if (m_baseline) {
        if (recorded) {
            delta = m_changes->systemDataParts.at(rawID);
        } else if (baselineBreakdown) {
            const auto* earlier = baselineBreakdown->part(part.id);
            if (earlier && earlier->bytes) {
                delta = saturatingSubtract(*part.bytes, *earlier->bytes);
            }
        }
    }
    return MapBlock::make("systemData." + rawID,
                          MapBlock::Place::withValue(PlaceKind::systemDataPart, rawID),
                          title(part.id), *part.bytes, !part.couldntCheck,
                          MapBlock::Change::fromDelta(*part.bytes, delta), false);
}

MapBlock DiskMap::ruleBlock(const RuleMeasurement& measurement,
                            const std::set<std::string>& incomplete) const
{
    const std::string& id = measurement.ruleID;
    std::optional<std::int64_t> delta;
    if (m_baseline && m_baseline->measurements.contains(id)) {
        delta = 0;
        if (m_changes) {
            if (const auto change = m_changes->rules.find(id); change != m_changes->rules.end()) {
                delta = change->second;
            }
        }
    }
    bool opens = false;
    if (const auto items = m_ruleItems.find(id); items != m_ruleItems.end()) {
        opens =
            std::count_if(items->second.begin(), items->second.end(),
                          [](const FindingItem& item) { return item.allocatedBytes >= 1; }) >= 2;
    }
    MapBlock block =
        MapBlock::make("rule." + id, MapBlock::Place::withValue(PlaceKind::rule, id), ruleTitle(id),
                       measurement.allocatedBytes, !incomplete.contains(id),
                       MapBlock::Change::fromDelta(measurement.allocatedBytes, delta), opens);
    block.cloudOnlyBytes = measurement.cloudOnlyBytes;
    return block;
}

MapBlock DiskMap::folderBlock(const std::string& path, std::int64_t bytes,
                              const FolderBytes& deltas,
                              const std::map<std::string, DatedChange>& datedDeltas,
                              const std::optional<FolderSizes>& sizes) const
{
    std::optional<std::int64_t> delta;
    std::optional<Date> since;
    if (const auto period = deltas.find(path); period != deltas.end()) {
        delta = period->second;
    } else if (const auto dated = datedDeltas.find(path); dated != datedDeltas.end()) {
        delta = dated->second.bytes;
        since = dated->second.since;
    }
    // Read from the lists themselves: a level asks this once per folder, and
    // a set built from them for each block would be built again and again.
    const auto readWhole = [&path](const std::vector<std::string>& uncertain) {
        return std::ranges::none_of(
            uncertain, [&path](const std::string& inside) { return isAtOrBelow(inside, path); });
    };
    const bool complete =
        !sizes || (readWhole(sizes->unreadable) && (!sizes->partial || readWhole(*sizes->partial)));
    MapBlock block =
        MapBlock::make("folder." + path, MapBlock::Place::withValue(PlaceKind::folder, path),
                       MapPaths::folderTitle(path), bytes, complete,
                       MapBlock::Change::fromDelta(bytes, delta), true);
    block.isPackage = MapPaths::isPackagePath(path);
    block.since = since;
    if (sizes && sizes->cloudOnly) {
        if (const auto cloud = sizes->cloudOnly->find(path); cloud != sizes->cloudOnly->end()) {
            block.cloudOnlyBytes = cloud->second;
        }
    }
    return block;
}

MapBlock DiskMap::fileBlock(const std::string& path, std::int64_t bytes)
{
    return MapBlock::make("file." + path, MapBlock::Place::withValue(PlaceKind::file, path),
                          std::string(lastPathComponent(path)), bytes, true,
                          MapBlock::Change::noHistory(), false);
}

// --- Levels ---

std::optional<std::vector<MapBlock>> DiskMap::children(const MapBlock& block) const
{
    const MapBlock::Place& place = block.place;
    switch (place.kind) {
    case PlaceKind::group:
        return place.group == DisplayGroup::systemData ? systemDataLevel()
                                                       : groupLevel(place.group);
    case PlaceKind::rule:
        return ruleLevel(place.value, block.bytes);
    case PlaceKind::folder:
        if (place.value.find('/') != std::string::npos) {
            return std::nullopt; // measured on demand
        }
        return folderLevel(place.value, block.bytes);
    case PlaceKind::apps:
        if (!m_applications) {
            return std::nullopt;
        }
        return applicationsLevel(block.bytes);
    case PlaceKind::hidden:
        return hiddenLevel(block);
    case PlaceKind::smaller:
        return block.children;
    default:
        return std::nullopt;
    }
}

std::vector<MapBlock> DiskMap::systemDataLevel() const
{
    const SystemDataBreakdown latest = systemDataBreakdown(m_latest);
    const std::optional<SystemDataBreakdown> baseline =
        m_baseline ? std::optional(systemDataBreakdown(*m_baseline)) : std::nullopt;
    std::vector<MapBlock> blocks;
    for (const auto& part : latest.inside) {
        if (auto block = systemDataPartBlock(part, baseline ? &*baseline : nullptr)) {
            blocks.push_back(std::move(*block));
        }
    }
    return MapLevel::groupingSmaller(std::move(blocks), "group.systemData");
}

std::vector<MapBlock> DiskMap::groupLevel(DisplayGroup group) const
{
    const auto& skipped = m_latest.coverage.skippedForAccess;
    const std::set<std::string> incomplete(skipped.begin(), skipped.end());
    std::vector<MapBlock> blocks;
    for (const auto& [id, measurement] : m_latest.measurements) {
        if (displayGroup(measurement.category) == group && measurement.allocatedBytes > 0) {
            blocks.push_back(ruleBlock(measurement, incomplete));
        }
    }
    return MapLevel::groupingSmaller(std::move(blocks), "group." + std::string(rawValue(group)));
}

std::vector<MapBlock> DiskMap::ruleLevel(const std::string& ruleID, std::int64_t bytes) const
{
    std::vector<MapBlock> blocks;
    std::int64_t listed = 0;
    if (const auto items = m_ruleItems.find(ruleID); items != m_ruleItems.end()) {
        for (const FindingItem& item : items->second) {
            if (item.allocatedBytes <= 0) {
                continue;
            }
            std::string id = "item." + item.url;
            if (item.toolIdentifier) {
                id += "#" + *item.toolIdentifier;
            }
            blocks.push_back(MapBlock::make(
                std::move(id), MapBlock::Place::withValue(PlaceKind::item, item.url), item.label,
                item.allocatedBytes, true, MapBlock::Change::noHistory(), false));
            listed = saturatingAdd(listed, item.allocatedBytes);
        }
    }
    const std::int64_t rest = saturatingSubtract(bytes, listed);
    if (restIsShown(bytes, rest)) {
        const std::string id = "rule." + ruleID + ".rest";
        blocks.push_back(MapBlock::make(
            id, MapBlock::Place::withValue(PlaceKind::files, id),
            localized("Other items",
                      "Storage map: what a Clean Up rule measured beyond the items it lists"),
            rest, true, MapBlock::Change::noHistory(), false));
    }
    return MapLevel::groupingSmaller(std::move(blocks), "rule." + ruleID);
}

std::vector<MapBlock> DiskMap::applicationsLevel(std::int64_t bytes) const
{
    std::vector<MapBlock> blocks;
    std::int64_t listed = 0;
    for (const MapApplication& application :
         m_applications.value_or(std::vector<MapApplication>{})) {
        if (application.isSystemApplication || application.applicationBytes <= 0) {
            continue;
        }
        blocks.push_back(MapBlock::make(
            "app." + application.path, MapBlock::Place::withValue(PlaceKind::app, application.path),
            application.name, application.applicationBytes, true, MapBlock::Change::noHistory(),
            false));
        listed = saturatingAdd(listed, application.applicationBytes);
    }
    const std::int64_t rest = saturatingSubtract(bytes, listed);
    if (restIsShown(bytes, rest)) {
        blocks.push_back(MapBlock::make(
            "apps.rest", MapBlock::Place::withValue(PlaceKind::files, "apps.rest"),
            localized(
                "Other apps",
                "Storage map: the apps' space not in the list Explore measured (apps added or "
                "changed since the scan, or unreadable)"),
            rest, true, MapBlock::Change::noHistory(), false));
    }
    return MapLevel::groupingSmaller(std::move(blocks), "apps");
}

std::vector<MapBlock> DiskMap::folderLevel(const std::string& path, std::int64_t bytes) const
{
    std::vector<MapBlock> blocks;
    if (!m_latest.folders) {
        return blocks;
    }
    const FolderBytes latestSizes = subfolderSizes(path, m_latest).value_or(FolderBytes{});
    FolderBytes sizes;
    for (const auto& [subfolder, size] :
         folderSizesNetOfRecipes(latestSizes, m_latest, std::nullopt)) {
        if (size > 0) {
            sizes.emplace(subfolder, size);
        }
    }

    // Each subfolder as measured, with its change, even where together they
    // come to more than the folder's block (sizes read at different times):
    // then no rest is left for the files beside them.
    const std::optional<FolderBytes> earlier =
        m_baseline && m_baseline->folders ? subfolderSizes(path, *m_baseline) : std::nullopt;
    const FolderBytes deltas = folderDeltas(latestSizes, earlier);
    std::vector<std::string> remaining;
    for (const auto& [subfolder, size] : sizes) {
        if (!deltas.contains(subfolder)) {
            remaining.push_back(subfolder);
        }
    }
    const std::map<std::string, DatedChange> dated = folderSince(
        latestSizes, std::move(remaining),
        [this, &path](const StorageSnapshot& snapshot) { return subfolderSizes(path, snapshot); });

    for (const auto& [subfolder, size] : sizes) {
        blocks.push_back(folderBlock(subfolder, size, deltas, dated, m_latest.folders));
    }
    const std::int64_t rest = saturatingSubtract(bytes, saturatingSum(std::views::values(sizes)));
    if (rest >= 1) {
        blocks.push_back(MapBlock::make(
            "files." + path, MapBlock::Place::withValue(PlaceKind::files, path),
            internal::filesAndSmallerFolders(), rest, true, MapBlock::Change::noHistory(), true));
    }
    return MapLevel::groupingSmaller(std::move(blocks), "folder." + path);
}

std::vector<MapBlock> DiskMap::hiddenLevel(const MapBlock& hidden) const
{
    const std::optional<SystemFacts>& facts = m_latest.system;
    const std::optional<SystemFacts> earlierFacts = m_baseline ? m_baseline->system : std::nullopt;
    std::int64_t left = hidden.bytes;
    std::vector<MapBlock> blocks;
    // Whether the parts taken out had known deltas, and their sum.
    bool partsKnown = true;
    std::int64_t partsDelta = 0;

    const auto part = [&](std::string id, PlaceKind kind, std::string title, std::int64_t bytes,
                          bool complete, std::optional<std::int64_t> delta) {
        if (delta) {
            partsDelta = saturatingAdd(partsDelta, *delta);
        } else {
            partsKnown = false;
        }
        blocks.push_back(MapBlock::make(std::move(id), MapBlock::Place::ofKind(kind),
                                        std::move(title), bytes, complete,
                                        MapBlock::Change::fromDelta(bytes, delta), false));
        left = saturatingSubtract(left, bytes);
    };

    if (const std::int64_t macOS = facts ? facts->macOSBytes.value_or(0) : 0;
        macOS >= 1 && left >= 1) {
        const std::int64_t bytes = std::min(left, macOS);
        std::optional<std::int64_t> delta;
        if (m_baseline && left >= macOS && earlierFacts && earlierFacts->macOSBytes) {
            delta = saturatingSubtract(bytes, *earlierFacts->macOSBytes);
        }
        part("hidden.macOS", PlaceKind::macOS,
             localized(
                 "macOS itself",
                 "Storage map: the space macOS itself takes (its System and Recovery volumes)"),
             bytes, true, delta);
    }
    if (const std::int64_t trash = facts ? facts->trashBytes.value_or(0) : 0;
        trash >= 1 && left >= 1) {
        const std::int64_t bytes = std::min(left, trash);
        const bool partial = facts->trashIsPartial.value_or(false);
        std::optional<std::int64_t> delta;
        if (m_baseline && left >= trash && !partial && earlierFacts && earlierFacts->trashBytes &&
            !earlierFacts->trashIsPartial.value_or(false)) {
            delta = saturatingSubtract(bytes, *earlierFacts->trashBytes);
        }
        part("hidden.trash", PlaceKind::trash,
             localized("Trash", "Storage map: what's in the Trash"), bytes, !partial, delta);
    }
    if (left > 0) {
        std::optional<std::int64_t> delta;
        if (const auto whole = hidden.change.delta(); whole && partsKnown) {
            delta = saturatingSubtract(*whole, partsDelta);
        }
        blocks.push_back(MapBlock::make("hidden.rest", MapBlock::Place::ofKind(PlaceKind::hidden),
                                        hidden.title, left, hidden.isComplete,
                                        MapBlock::Change::fromDelta(left, delta), false));
    }
    return MapLevel::groupingSmaller(std::move(blocks), "hidden");
}

} // namespace korvane
