#include "model/LargestFileRisk.h"

#include "safety/ManagedPlaces.h"
#include "tools/StorageFileSupport.h"

namespace korvane::app {

std::optional<DuplicateLocationRisk> largestFileRemovalRisk(const LargestFileItem& item,
                                                            const std::string& homeURL,
                                                            const DriveKindLookup& driveKind)
{
    using Risk = DuplicateLocationRisk;
    const std::string path = StorageFileSupport::standardizedPath(item.url);
    const std::string home = StorageFileSupport::standardizedPath(homeURL);
    const auto contains = [&path](std::string_view part) {
        return path.find(part) != std::string::npos;
    };
    const auto startsWith = [&path](std::string_view prefix) {
        return std::string_view(path).starts_with(prefix);
    };
    if (contains("/Backups.backupdb/") || contains("/MobileSync/Backup/") ||
        contains("/.backup/")) {
        return Risk::backup;
    }
    if (ManagedPlaces::owningInHome(path, home)) {
        return Risk::managedPlace;
    }
    if (startsWith(home + "/Library/Mobile Documents/") ||
        startsWith(home + "/Library/CloudStorage/")) {
        return Risk::cloudSynced;
    }
    if (startsWith(home + "/Library/") || contains(".app/Contents/") ||
        StorageFileSupport::isInsideMediaLibrary(path) ||
        StorageFileSupport::hasManagedComponent(path, home) ||
        StorageFileSupport::isInsidePackage(path, home)) {
        return Risk::applicationManaged;
    }
    if (startsWith("/System/") || startsWith("/Library/") || startsWith("/Applications/") ||
        StorageFileSupport::isProtectedAreaOfOtherVolume(path, home)) {
        return Risk::protected_;
    }
    const std::optional<Drive::Kind> kind = driveKind ? driveKind(item.url) : std::nullopt;
    if (!kind) {
        return std::nullopt;
    }
    switch (*kind) {
    case Drive::Kind::timeMachine:
        return Risk::backup;
    case Drive::Kind::external:
        return std::nullopt;
    default:
        return Risk::unsupportedDrive;
    }
}

} // namespace korvane::app
