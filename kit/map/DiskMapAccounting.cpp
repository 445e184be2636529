// Folder accounting: folder sizes less what recipes measured inside them, the
// top folders of a snapshot, and folders' changes over the period or since a
// later snapshot.

#include "map/DiskMap.h"
#include "map/MapPaths.h"
#include "map/internal/SnapshotFolders.h"
#include "support/CheckedNumber.h"
#include "support/PathNesting.h"
#include "timeline/HomeFolders.h"
#include "timeline/TimelineOrder.h"

#include <algorithm>
#include <cmath>

namespace korvane {

using internal::anyAtOrUnder;

namespace {

DiskMap::FolderBytes restricted(const DiskMap::FolderBytes& sizes, const auto& keep)
{
    DiskMap::FolderBytes result;
    for (const auto& [path, bytes] : sizes) {
        if (keep(path)) {
            result.emplace(path, bytes);
        }
    }
    return result;
}

} // namespace

std::set<std::string> DiskMap::uncertainFolders() const
{
    auto paths = internal::uncertainFolders(m_latest);
    if (m_baseline) {
        paths.merge(internal::uncertainFolders(*m_baseline));
    }
    return paths;
}

DiskMap::FolderBytes
DiskMap::recipeBytesByFolder(const FolderBytes& sizes, const StorageSnapshot& snapshot,
                             const std::optional<std::set<std::string>>& recipes) const
{
    return HomeFolders::recipeBytes(sizes, snapshot, m_engine.ruleTopFolders, recipes);
}

DiskMap::FolderBytes
DiskMap::folderSizesNetOfRecipes(const FolderBytes& sizes, const StorageSnapshot& snapshot,
                                 const std::optional<std::set<std::string>>& recipes) const
{
    const FolderBytes recipeBytes = recipeBytesByFolder(sizes, snapshot, recipes);
    FolderBytes result;
    for (const auto& [path, bytes] : sizes) {
        const auto shares = recipeBytes.find(path);
        const std::int64_t net =
            shares == recipeBytes.end() ? bytes : saturatingSubtract(bytes, shares->second);
        result.emplace(path, std::max<std::int64_t>(0, net));
    }
    return result;
}

std::optional<DiskMap::FolderBytes> DiskMap::topFolderSizes(const StorageSnapshot& snapshot) const
{
    if (!snapshot.folders) {
        return std::nullopt;
    }
    const auto& bytes = snapshot.folders->bytes;
    const auto ownUnreadable = internal::unreadableFolders(snapshot);
    auto unreadable = internal::unreadableFolders(m_latest);
    unreadable.merge(internal::unreadableFolders(m_baseline));

    FolderBytes result;
    for (const auto& [path, size] : bytes) {
        if (path.find('/') != std::string::npos || ownUnreadable.contains(path) ||
            (!m_isDrive && path == "Library")) {
            continue;
        }
        std::int64_t net = size;
        for (const std::string& inside : unreadable) {
            if (isBelow(inside, path)) {
                const auto measured = bytes.find(inside);
                net = saturatingSubtract(net, measured == bytes.end() ? 0 : measured->second);
            }
        }
        result.emplace(path, std::max<std::int64_t>(0, net));
    }
    return result;
}

DiskMap::FolderBytes DiskMap::netOfNested(const FolderBytes& sizes,
                                          const std::optional<FolderSizes>& folders,
                                          const std::set<std::string>& paths)
{
    if (paths.empty() || !folders) {
        return sizes;
    }
    FolderBytes result;
    for (const auto& [path, size] : sizes) {
        std::int64_t net = size;
        for (const std::string& nested : paths) {
            if (isBelow(nested, path)) {
                const auto measured = folders->bytes.find(nested);
                net = saturatingSubtract(net,
                                         measured == folders->bytes.end() ? 0 : measured->second);
            }
        }
        result.emplace(path, std::max<std::int64_t>(0, net));
    }
    return result;
}

DiskMap::FolderBytes DiskMap::folderDeltas(const FolderBytes& current,
                                           const std::optional<FolderBytes>& earlier) const
{
    if (!earlier || !m_baseline) {
        return {};
    }
    const auto recipes = internal::measuredInBoth(m_latest, *m_baseline);
    const auto uncertain = uncertainFolders();
    std::set<std::string> partialOnly;
    const auto unreadableNow = internal::unreadableFolders(m_latest);
    const auto unreadableThen = internal::unreadableFolders(*m_baseline);
    for (const std::string& path : uncertain) {
        if (!unreadableNow.contains(path) && !unreadableThen.contains(path)) {
            partialOnly.insert(path);
        }
    }

    const FolderBytes comparable = restricted(current, [&](const std::string& path) {
        return earlier->contains(path) && !uncertain.contains(path);
    });
    const FolderBytes now = folderSizesNetOfRecipes(
        netOfNested(comparable, m_latest.folders, partialOnly), m_latest, recipes);
    const FolderBytes before =
        restricted(*earlier, [&](const std::string& path) { return now.contains(path); });
    const FolderBytes then = folderSizesNetOfRecipes(
        netOfNested(before, m_baseline->folders, partialOnly), *m_baseline, recipes);

    FolderBytes deltas;
    for (const auto& [path, bytes] : now) {
        if (const auto old = then.find(path); old != then.end()) {
            deltas.emplace(path, saturatingSubtract(bytes, old->second));
        }
    }
    return deltas;
}

std::map<std::string, DiskMap::DatedChange> DiskMap::folderSince(
    const FolderBytes& current, std::vector<std::string> remaining,
    const std::function<std::optional<FolderBytes>(const StorageSnapshot&)>& sizesIn) const
{
    std::map<std::string, DatedChange> result;
    if (!m_baseline || remaining.empty()) {
        return result;
    }
    const auto latestUncertain = internal::uncertainFolders(m_latest);
    std::vector<const StorageSnapshot*> between;
    for (const StorageSnapshot& snapshot : m_history) {
        if (m_baseline->date < snapshot.date && snapshot.date < m_latest.date) {
            between.push_back(&snapshot);
        }
    }
    sortByDate(between);

    for (const StorageSnapshot* snapshot : between) {
        if (remaining.empty()) {
            break;
        }
        if (!snapshot->folders) {
            continue;
        }
        const auto sizes = sizesIn(*snapshot);
        if (!sizes) {
            continue;
        }
        const auto uncertainThen = internal::uncertainFolders(*snapshot);
        std::set<std::string> found;
        for (const std::string& folder : remaining) {
            if (sizes->contains(folder) && !anyAtOrUnder(uncertainThen, folder) &&
                !anyAtOrUnder(latestUncertain, folder)) {
                found.insert(folder);
            }
        }
        if (found.empty()) {
            continue;
        }
        const auto recipes = internal::measuredInBoth(*snapshot, m_latest);
        const auto isFound = [&found](const std::string& path) { return found.contains(path); };
        const FolderBytes now =
            folderSizesNetOfRecipes(restricted(current, isFound), m_latest, recipes);
        const FolderBytes then =
            folderSizesNetOfRecipes(restricted(*sizes, isFound), *snapshot, recipes);
        for (const auto& [path, bytes] : now) {
            if (const auto old = then.find(path); old != then.end()) {
                result[path] = DatedChange{saturatingSubtract(bytes, old->second), snapshot->date};
            }
        }
        std::erase_if(remaining, isFound);
    }
    return result;
}

std::optional<DiskMap::FolderBytes> DiskMap::subfolderSizes(const std::string& path,
                                                            const StorageSnapshot& snapshot) const
{
    if (!snapshot.folders) {
        return std::nullopt;
    }
    auto excluded = internal::unreadableFolders(m_latest);
    excluded.merge(internal::unreadableFolders(m_baseline));
    excluded.merge(internal::unreadableFolders(snapshot));
    const std::string prefix = MapPaths::normalized(path) + "/";
    FolderBytes result;
    for (auto it = snapshot.folders->bytes.lower_bound(prefix);
         it != snapshot.folders->bytes.end() && it->first.starts_with(prefix); ++it) {
        if (it->first.find('/', prefix.size()) == std::string::npos &&
            !excluded.contains(it->first)) {
            result.emplace(it->first, it->second);
        }
    }
    return result;
}

std::vector<std::string> DiskMap::recipesInside(const std::string& path) const
{
    std::vector<std::string> ids;
    for (const auto& [id, places] : m_recipePlaces) {
        const auto measurement = m_latest.measurements.find(id);
        if (measurement != m_latest.measurements.end() && measurement->second.allocatedBytes > 0 &&
            MapPaths::leadsToTopFolder(path, places)) {
            ids.push_back(id);
        }
    }
    return ids;
}

} // namespace korvane
