#include "timeline/TimelineEngine.h"

#include "support/CheckedNumber.h"
#include "timeline/internal/FolderPath.h"

#include <array>

namespace korvane {

namespace {

using internal::Components;

// The place of `path` below the home folder as components, or none when the
// path does not begin with "~/" followed by `prefix`.
std::optional<Components> homePlace(const std::string& path, std::string_view prefix)
{
    if (!path.starts_with("~/") || !std::string_view(path).substr(2).starts_with(prefix)) {
        return std::nullopt;
    }
    return internal::components(std::string_view(path).substr(2));
}

bool isLibraryRoot(const Components& parts)
{
    if (parts.size() < 2) {
        return false;
    }
    const std::string root = internal::joined(parts, 2);
    for (const auto& row : FolderSizes::appDataRoots) {
        if (root == row.root) {
            return true;
        }
    }
    return false;
}

} // namespace

TimelineEngine::RuleFolders::RuleFolders(std::span<const ClassificationRule> rules)
{
    for (const ClassificationRule& rule : rules) {
        std::vector<Components> libraryPlaces;
        std::vector<Components> homePlaces;
        for (const std::string& path : rule.paths) {
            if (auto place = homePlace(path, "Library/");
                place && place->size() >= 3 && isLibraryRoot(*place)) {
                libraryPlaces.push_back(std::move(*place));
            }
            if (auto place = homePlace(path, ""); place && !place->empty()) {
                const std::string& first = place->front();
                if (first != "Library" && first.find('*') == std::string::npos) {
                    homePlaces.push_back(std::move(*place));
                }
            }
        }
        locations.erase(rule.id);
        views.erase(rule.id);
        library.erase(rule.id);
        if (!libraryPlaces.empty()) {
            library[rule.id] = std::move(libraryPlaces);
        }
        if (!homePlaces.empty()) {
            (isAgeBased(rule.probe) ? views : locations)[rule.id] =
                std::move(homePlaces);
        }
    }
}

TimelineEngine::TimelineEngine(std::span<const ClassificationRule> rules)
    : ruleTopFolders(rules)
{
    for (const ClassificationRule& rule : rules) {
        this->rules.try_emplace(rule.id, rule);
    }
}

TimelineEngine::Accumulated TimelineEngine::accumulate(std::span<const StorageSnapshot> snapshots,
                                                       Date since, bool includesFolders) const
{
    Accumulated result;
    if (snapshots.empty()) {
        return result;
    }
    const std::size_t last = snapshots.size() - 1;
    std::size_t baseIndex = 0;
    for (std::size_t i = 0; i <= last; ++i) {
        if (snapshots[i].date <= since) {
            baseIndex = i;
        }
    }
    result.base = snapshots[baseIndex];
    result.latest = snapshots[last];
    if (baseIndex == last) {
        return result;
    }

    std::optional<std::size_t> folderStart;
    if (includesFolders) {
        for (std::size_t i = baseIndex; i <= last; ++i) {
            if (snapshots[i].folders) {
                folderStart = i;
                break;
            }
        }
    }
    std::map<std::string, std::int64_t> deltasSinceFolderStart;
    std::map<std::string, std::int64_t> pendingDeltas;
    std::map<std::string, std::int64_t> libraryFolderChanges;
    std::size_t lastWithFolders = folderStart.value_or(0);

    const auto addInto = [](std::map<std::string, std::int64_t>& sums,
                            const std::map<std::string, std::int64_t>& values) {
        for (const auto& [key, value] : values) {
            std::int64_t& sum = sums[key];
            sum = saturatingAdd(sum, value);
        }
    };

    for (std::size_t h = baseIndex; h < last; ++h) {
        const SnapshotDelta step = delta(snapshots[h], snapshots[h + 1]);
        addInto(result.ruleDeltas, step.ruleDeltas);
        result.newlyMeasuredGrowth = saturatingAdd(result.newlyMeasuredGrowth,
                                                   step.newlyMeasuredGrowth(step.unattributed()));
        if (!folderStart || h < *folderStart) {
            continue;
        }
        addInto(deltasSinceFolderStart, step.ruleDeltas);
        addInto(pendingDeltas, step.ruleDeltas);
        const StorageSnapshot& next = snapshots[h + 1];
        if (!next.folders) {
            continue; // the pending changes wait for the next snapshot with folders
        }
        const StorageSnapshot& previous = snapshots[lastWithFolders];
        if (const auto attribution = folderAttribution(previous, next, pendingDeltas, false)) {
            addInto(libraryFolderChanges, attribution->libraryChanges);
            const std::array<const FolderSizes*, 2> sizes{&*next.folders, &*previous.folders};
            for (const auto& [path, change] : attribution->libraryChanges) {
                if (const auto labels = folderLabels(path, sizes)) {
                    for (const auto& [labelPath, label] : *labels) {
                        result.folderLabels[labelPath] = label;
                    }
                }
            }
        }
        pendingDeltas.clear();
        lastWithFolders = h + 1;
    }

    if (folderStart && *folderStart < last) {
        if (const auto attribution = folderAttribution(snapshots[*folderStart], snapshots[last],
                                                       deltasSinceFolderStart, false)) {
            for (const FolderChange& change : attribution->named) {
                result.folderChanges[change.path] = change.bytes;
            }
        }
    }
    for (const auto& [path, change] : libraryFolderChanges) {
        if (change != 0) {
            result.folderChanges[path] = change;
        }
    }
    result.usedDelta = VolumeStats::usedChange(result.base->volume, result.latest->volume);
    return result;
}

} // namespace korvane
