#include "removal/internal/RemovalPaths.h"

#include "platform/RealPath.h"
#include "removal/internal/FileRemoval.h"
#include "tools/StorageFileSupport.h"

#include <unistd.h>

namespace korvane::internal {

std::vector<std::string> resolvedRoots(const std::vector<std::string>& scanRoots)
{
    std::vector<std::string> roots;
    for (const std::string& root : StorageFileSupport::normalizedRoots(scanRoots)) {
        const auto resolved = platform::realPath(root);
        roots.push_back(StorageFileSupport::standardizedPath(resolved ? *resolved : root));
    }
    return roots;
}

bool liesInsideSomeRoot(const std::string& path, const std::vector<std::string>& roots)
{
    const auto resolved = platform::realPath(path);
    if (!resolved) {
        return false;
    }
    const std::string standardized = StorageFileSupport::standardizedPath(*resolved);
    for (const std::string& root : roots) {
        if (StorageFileSupport::liesInside(standardized, root)) {
            return true;
        }
    }
    return false;
}

bool parentIsWritable(const std::string& path)
{
    return ::access(parentPath(path).c_str(), W_OK) == 0;
}

std::optional<ManagedPlace::Owner> managedPlaceOwner(const std::string& path,
                                                     const std::string& home)
{
    const std::string standardized = StorageFileSupport::standardizedPath(path);
    if (const auto place = ManagedPlaces::owningInHome(standardized, home)) {
        return place->owner;
    }
    // A file reached through a link, or a home reached through one
    // (/home -> /var/home), is judged by where each really lies.
    const auto resolved = platform::realPath(path);
    if (!resolved) {
        return std::nullopt;
    }
    const std::string realHome =
        StorageFileSupport::standardizedPath(platform::realPath(home).value_or(home));
    if (const auto place = ManagedPlaces::owningInHome(
            StorageFileSupport::standardizedPath(*resolved), realHome)) {
        return place->owner;
    }
    return std::nullopt;
}

} // namespace korvane::internal
