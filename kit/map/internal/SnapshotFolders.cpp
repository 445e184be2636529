#include "map/internal/SnapshotFolders.h"

#include "map/MapPaths.h"
#include "support/PathNesting.h"

namespace korvane::internal {

std::set<std::string> unreadableFolders(const StorageSnapshot& snapshot)
{
    if (!snapshot.folders) {
        return {};
    }
    return {snapshot.folders->unreadable.begin(), snapshot.folders->unreadable.end()};
}

std::set<std::string> unreadableFolders(const std::optional<StorageSnapshot>& snapshot)
{
    return snapshot ? unreadableFolders(*snapshot) : std::set<std::string>{};
}

std::set<std::string> partialFolders(const StorageSnapshot& snapshot)
{
    if (!snapshot.folders || !snapshot.folders->partial) {
        return {};
    }
    return {snapshot.folders->partial->begin(), snapshot.folders->partial->end()};
}

std::set<std::string> uncertainFolders(const StorageSnapshot& snapshot)
{
    return snapshot.folders ? snapshot.folders->setAside() : std::set<std::string>{};
}

bool anyAtOrUnder(const std::set<std::string>& paths, std::string_view folder)
{
    // Paths at or under a folder sort right after it, from the folder itself
    // up to its prefix followed by the character after "/".
    for (auto it = paths.lower_bound(std::string(folder)); it != paths.end(); ++it) {
        if (!it->starts_with(folder)) {
            break;
        }
        if (isAtOrBelow(*it, folder)) {
            return true;
        }
    }
    return false;
}

std::set<std::string> measuredInBoth(const StorageSnapshot& a, const StorageSnapshot& b)
{
    std::set<std::string> ids;
    for (const auto& [id, measurement] : a.measurements) {
        if (b.measurements.contains(id)) {
            ids.insert(id);
        }
    }
    return ids;
}

} // namespace korvane::internal
