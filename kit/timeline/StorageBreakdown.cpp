#include "timeline/StorageBreakdown.h"

#include "support/CheckedNumber.h"

#include <algorithm>
#include <ranges>
#include <set>

namespace korvane {

StorageBreakdown StorageBreakdown::of(const StorageSnapshot& snapshot)
{
    StorageBreakdown breakdown;
    const auto& skipped = snapshot.coverage.skippedForAccess;
    for (const auto& [id, measurement] : snapshot.measurements) {
        if (!isShownApartFromSystemData(measurement.category)) {
            continue;
        }
        const DisplayGroup group = displayGroup(measurement.category);
        std::int64_t& bytes = breakdown.groups[group];
        bytes = saturatingAdd(bytes, measurement.allocatedBytes);
        if (std::find(skipped.begin(), skipped.end(), id) != skipped.end()) {
            breakdown.incompleteGroups.insert(group);
        }
    }

    const std::optional<SystemFacts>& facts = snapshot.system;
    if (!facts) {
        return breakdown;
    }
    breakdown.system = facts->macOSBytes;
    breakdown.trash = facts->trashBytes;
    breakdown.apps = facts->appsBytes;
    if (!facts->places) {
        return breakdown;
    }
    breakdown.placed = true;
    const auto& places = *facts->places;
    // Container and virtual machine storage the places measured (what a
    // recipe names is the recipe's and is not in the figure): the same
    // group as the recipes', whoever measured it.
    if (const auto containers = figureOfGroup(places, SystemPlaces::Group::containersAndVMs)) {
        if (containers->bytes) {
            std::int64_t& bytes = breakdown.groups[DisplayGroup::virtualMachines];
            bytes = saturatingAdd(bytes, *containers->bytes);
        }
        if (containers->isPartial || !containers->bytes) {
            breakdown.incompleteGroups.insert(DisplayGroup::virtualMachines);
        }
    }
    // No Flatpak, Snap or AppImage at all is 0 bytes of applications.
    const auto applications = figureOfGroup(places, SystemPlaces::Group::applications);
    breakdown.apps = applications ? applications->bytes : std::optional<std::int64_t>(0);
    if (const auto rest = places.find("elsewhere.folders"); rest != places.end()) {
        if (rest->second.folders) {
            breakdown.elsewhere = *rest->second.folders;
        } else if (rest->second.bytes) {
            breakdown.elsewhere["/"] = *rest->second.bytes;
        }
    }
    if (facts->gameFolders) {
        breakdown.games = facts->gameFolders->bytes;
        breakdown.gamesArePartial = facts->gameFolders->isPartial || !facts->gameFolders->bytes;
    }
    return breakdown;
}

std::map<std::string, std::int64_t>
StorageBreakdown::placeMeasuredRecipes(const StorageSnapshot& snapshot,
                                       const std::map<std::string, ClassificationRule>& rules)
{
    std::map<std::string, std::int64_t> measured;
    if (!snapshot.system || !snapshot.system->places) {
        return measured;
    }
    const auto& figures = *snapshot.system->places;
    // The innermost place holding `path` (the place itself or a path inside
    // it), when it counts its folder whole and was measured whole; none
    // otherwise. (A place of its own kind, such as the rotated logs of
    // /var/log, counts only part of its folder.)
    const auto holder = [&](std::string_view path) -> const SystemPlaces::Place* {
        const SystemPlaces::Place* innermost = nullptr;
        for (const SystemPlaces::Place& place : SystemPlaces::places) {
            if (place.path.empty() || place.path.front() != '/' || place.path == "/") {
                continue;
            }
            const bool inside = path == place.path ||
                                (path.starts_with(place.path) && path.size() > place.path.size() &&
                                 path[place.path.size()] == '/');
            if (inside && (!innermost || place.path.size() > innermost->path.size())) {
                innermost = &place;
            }
        }
        if (!innermost || innermost->method != SystemPlaces::Method::folder) {
            return nullptr;
        }
        const auto figure = figures.find(std::string(innermost->id));
        return figure != figures.end() && figure->second.bytes && !figure->second.isPartial
                   ? innermost
                   : nullptr;
    };
    for (const std::string& id : snapshot.coverage.skippedForAccess) {
        const auto rule = rules.find(id);
        if (rule == rules.end()) {
            continue;
        }
        std::set<const SystemPlaces::Place*> holders;
        bool whole = true;
        bool any = false;
        for (const std::string& path : rule->second.pathsOfThisSystem()) {
            if (path.empty() || path.front() != '/') {
                continue; // the home's own, read with the user's rights
            }
            any = true;
            if (const SystemPlaces::Place* place = holder(path)) {
                holders.insert(place);
            } else {
                whole = false;
            }
        }
        if (!any || !whole) {
            continue;
        }
        std::int64_t bytes = 0;
        for (const SystemPlaces::Place* place : holders) {
            bytes = saturatingAdd(bytes, *figures.at(std::string(place->id)).bytes);
        }
        measured[id] = bytes;
    }
    return measured;
}

std::int64_t StorageBreakdown::bytes(DisplayGroup group) const
{
    const auto found = groups.find(group);
    return found == groups.end() ? 0 : found->second;
}

std::int64_t StorageBreakdown::apartFromSystemData() const
{
    std::int64_t sum = saturatingSum(std::views::values(groups));
    sum = saturatingAdd(sum, games.value_or(0));
    return saturatingAdd(sum, saturatingSum(std::views::values(elsewhere)));
}

} // namespace korvane
