#pragma once

// An installed application as the application scan found it, with the data
// locations it keeps in the user's Library (a bundle) or home folders (an
// image or a packaged application).

#include "helper-core/ItemIdentity.h"
#include "records/ApplicationDataKind.h"
#include "support/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// One data location of an application.
struct ApplicationDataItem {
    ApplicationDataKind kind = ApplicationDataKind::applicationSupport;
    std::string path;
    std::int64_t logicalBytes = 0;
    std::int64_t allocatedBytes = 0;
    std::int64_t itemCount = 0;
    bool isPartial = false; // something inside was unreadable: the sizes are lower bounds

    const std::string& id() const { return path; }
    bool operator==(const ApplicationDataItem&) const = default;
};

// The file an application image was read from, as the scan found it. The
// uninstall moves only this very file, unchanged since: another image put at
// its path after the scan is not the application the user reviewed.
struct ScannedImage {
    ItemIdentity identity;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const ScannedImage&) const = default;
};

// Where a package manager keeps an application it installed. Korvane lists
// such an application but never moves its files: the package manager removes
// it with its own command.
struct PackageSource {
    enum class Manager { flatpak, snap, dpkg };

    Manager manager = Manager::dpkg;
    // The name the manager knows it by: the Flatpak application id
    // ("org.gimp.GIMP"), the snap's name, the Debian package's name.
    std::string name;
    // Flatpak: installed for this user only (~/.local/share/flatpak) rather
    // than for the whole system.
    bool userInstallation = false;

    bool operator==(const PackageSource&) const = default;
};

struct InstalledApplication {
    std::string name;
    // Never empty for a bundle; empty for an application image whose
    // identifier could not be read.
    std::string bundleIdentifier;
    std::optional<std::string> version;
    std::string path;                  // the bundle or image, as the bundle finder spelled it
    std::int64_t applicationBytes = 0; // allocated bytes of the bundle or image
    std::vector<ApplicationDataItem> dataItems;
    std::optional<Date> lastUsed;
    // Never uninstalled by Korvane: it came with the system, or a package
    // manager keeps it (see `package`).
    bool isSystemApplication = false;
    std::vector<std::string> otherCopies; // other bundles with the same identifier
    // A self-contained application image (one regular file), not a bundle:
    // its data lies in the home's XDG folders and it runs under its path.
    bool isAppImage = false;
    // For an image, the file the scan read; none when it changed while it
    // was read (an uninstall then refuses it until it is scanned again).
    std::optional<ScannedImage> scannedImage;
    // The package manager that installed it; none for a bundle or an image.
    std::optional<PackageSource> package;

    const std::string& id() const { return path; }

    // Allocated bytes of the cache items, of all other items, and of the
    // bundle plus both. Saturate at the 64-bit limit.
    std::int64_t cacheBytes() const;
    std::int64_t nonCacheDataBytes() const;
    std::int64_t totalBytes() const;

    bool operator==(const InstalledApplication&) const = default;
};

struct ApplicationScanResult {
    std::vector<InstalledApplication> applications;
    std::int64_t unreadableCount = 0; // places the scan could not read

    bool operator==(const ApplicationScanResult&) const = default;
};

} // namespace korvane
