#include "timeline/StorageBreakdown.h"

#include "support/CheckedNumber.h"

#include <algorithm>
#include <ranges>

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
