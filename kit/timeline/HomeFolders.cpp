#include "timeline/HomeFolders.h"

#include "helper-core/SystemPlaces.h"
#include "support/CheckedNumber.h"
#include "timeline/internal/FolderPath.h"

#include <algorithm>

namespace korvane::HomeFolders {

namespace {

const std::vector<std::vector<std::string>>*
placesOf(const TimelineEngine::RuleFolders::Places& table, const std::string& id)
{
    const auto found = table.find(id);
    return found == table.end() ? nullptr : &found->second;
}

// Whether `pattern` lies inside an application data root deeper than the
// folder `path` (".local/share/docker" against ".local"): the sizer measures
// such a root as a part of its own and leaves it out of the folder around it,
// so a recipe's bytes there are never that folder's.
bool insideRootBelow(const std::vector<std::string>& pattern, std::string_view path)
{
    const std::size_t depth = internal::components(path).size();
    for (const auto& row : FolderSizes::appDataRoots) {
        const auto root = internal::components(row.root);
        if (root.size() > depth && pattern.size() >= root.size() &&
            std::equal(root.begin(), root.end(), pattern.begin())) {
            return true;
        }
    }
    return false;
}

} // namespace

Role roleOf(std::string_view topFolder)
{
    if (topFolder == ".cache") {
        return Role::caches;
    }
    return topFolder.starts_with('.') ? Role::appData : Role::personal;
}

bool leadsTo(std::string_view path, std::span<const std::vector<std::string>> patterns)
{
    const auto parts = internal::components(path);
    for (const auto& pattern : patterns) {
        if (pattern.size() < parts.size()) {
            continue;
        }
        bool matches = true;
        for (std::size_t i = 0; i < parts.size() && matches; ++i) {
            matches = internal::componentMatches(pattern[i], parts[i]);
        }
        if (matches) {
            return true;
        }
    }
    return false;
}

Bytes recipeBytes(const Bytes& sizes, const StorageSnapshot& snapshot,
                  const TimelineEngine::RuleFolders& places,
                  const std::optional<std::set<std::string>>& recipes)
{
    // The roots each folder leaves to themselves, found once.
    std::map<std::string_view, std::vector<std::string_view>> rootsBelow;
    for (const auto& [path, bytes] : sizes) {
        auto& roots = rootsBelow[path];
        for (const auto& row : FolderSizes::appDataRoots) {
            if (row.root.size() > path.size() && row.root.starts_with(path) &&
                row.root[path.size()] == '/') {
                roots.push_back(row.root);
            }
        }
    }
    Bytes result;
    const auto add = [&result](const std::string& path, std::int64_t bytes) {
        auto& total = result[path];
        total = saturatingAdd(total, bytes);
    };
    for (const auto& [id, measurement] : snapshot.measurements) {
        if ((recipes && !recipes->contains(std::string(id))) || measurement.allocatedBytes <= 0) {
            continue;
        }
        if (measurement.foundIn) {
            for (const auto& [path, bytes] : sizes) {
                std::optional<std::int64_t> inside = measurement.foundIn->bytesIn(path);
                for (std::string_view root : rootsBelow[path]) {
                    if (inside) {
                        inside = saturatingSubtract(*inside,
                                                    measurement.foundIn->bytesIn(root).value_or(0));
                    }
                }
                if (inside && *inside > 0) {
                    add(path, *inside);
                }
            }
            continue;
        }
        const auto* locations = placesOf(places.locations, std::string(id));
        const auto* views = placesOf(places.views, std::string(id));
        const auto reaches = [&](const std::string& path) {
            for (const auto* table : {locations, views}) {
                if (table == nullptr) {
                    continue;
                }
                for (const std::vector<std::string>& pattern : *table) {
                    if (!insideRootBelow(pattern, path) && leadsTo(path, std::span(&pattern, 1))) {
                        return true;
                    }
                }
            }
            return false;
        };
        const std::string* only = nullptr;
        bool several = false;
        for (const auto& [path, bytes] : sizes) {
            if (bytes > 0 && reaches(path)) {
                several = only != nullptr;
                only = &path;
                if (several) {
                    break;
                }
            }
        }
        if (only != nullptr && !several) {
            add(*only, measurement.allocatedBytes);
        }
    }
    return result;
}

std::string folderHolding(std::string_view path)
{
    for (const auto& row : FolderSizes::appDataRoots) {
        if (path == row.root || (path.starts_with(row.root) && path.size() > row.root.size() &&
                                 path[row.root.size()] == '/')) {
            return std::string(row.root);
        }
    }
    return std::string(path.substr(0, path.find('/')));
}

Bytes placeBytes(const Bytes& sizes, const StorageSnapshot& snapshot)
{
    Bytes result;
    if (!snapshot.system || !snapshot.system->places) {
        return result;
    }
    for (const auto& [id, figure] : *snapshot.system->places) {
        const SystemPlaces::Place* place = SystemPlaces::place(id);
        if (place == nullptr || !figure.bytes || !place->path.starts_with("~/")) {
            continue;
        }
        const std::string folder = folderHolding(place->path.substr(2));
        if (sizes.contains(folder)) {
            auto& total = result[folder];
            total = saturatingAdd(total, *figure.bytes);
        }
    }
    return result;
}

Bytes ownBytes(const Bytes& sizes, const StorageSnapshot& snapshot,
               const TimelineEngine::RuleFolders& places,
               const std::optional<std::set<std::string>>& recipes)
{
    const Bytes named = recipeBytes(sizes, snapshot, places, recipes);
    const Bytes placed = placeBytes(sizes, snapshot);
    const auto valueIn = [](const Bytes& table, const std::string& key) -> std::int64_t {
        const auto found = table.find(key);
        return found == table.end() ? 0 : found->second;
    };
    Bytes result;
    for (const auto& [path, bytes] : sizes) {
        const std::int64_t own = saturatingSubtract(saturatingSubtract(bytes, valueIn(named, path)),
                                                    valueIn(placed, path));
        result.emplace(path, own);
    }
    return result;
}

Bytes topFolders(const StorageSnapshot& snapshot)
{
    Bytes result;
    if (!snapshot.folders) {
        return result;
    }
    const std::vector<std::string>& unreadable = snapshot.folders->unreadable;
    const auto& sizes = snapshot.folders->bytes;
    for (const auto& [path, bytes] : sizes) {
        if (path.find('/') == std::string::npos && path != "Library" &&
            std::ranges::find(unreadable, path) == unreadable.end()) {
            result.emplace(path, FolderSizes::sizeBesideRoots(sizes, path).value_or(bytes));
        }
    }
    return result;
}

std::int64_t total(const Bytes& sizes, Role role)
{
    std::int64_t sum = 0;
    for (const auto& [path, bytes] : sizes) {
        if (roleOf(path) == role) {
            sum = saturatingAdd(sum, bytes);
        }
    }
    return sum;
}

} // namespace korvane::HomeFolders
