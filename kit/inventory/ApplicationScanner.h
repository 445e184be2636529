#pragma once

// The inventory of installed applications that the storage tools show and
// uninstall: every bundle and application image (see AppImage) in the
// application folders with its name, identifier and version, the space it
// takes, the data it keeps in the user's Library (a bundle) or XDG folders
// (an image), when it was last used, and the other copies that share its
// identifier; and, listed only, the applications package managers installed.

#include "records/ApplicationDataKind.h"
#include "records/InstalledApplication.h"
#include "records/StorageToolProgress.h"
#include "platform/ToolRunning.h"
#include "sizing/DirectorySizer.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

struct ApplicationDataLocation {
    ApplicationDataKind kind = ApplicationDataKind::applicationSupport;
    std::string path;
    bool operator==(const ApplicationDataLocation&) const = default;
};

class ApplicationScanner {
public:
    // Without roots: /Applications, /Applications/Utilities,
    // /System/Applications, /System/Applications/Utilities and the home
    // folder's Applications. Given roots are kept as they are. Without
    // `tools` an application image is named by its file name. With
    // `packageSystemRoot` ("/" on a live system), the applications that
    // Flatpak, Snap and dpkg installed under it (and Flatpak in the home) are
    // listed too (see packagedApplications()).
    ApplicationScanner(std::optional<std::vector<std::string>> applicationRoots,
                       const std::string& homePath, DirectorySizer sizer = {},
                       std::shared_ptr<const platform::ToolRunning> tools = nullptr,
                       std::optional<std::string> packageSystemRoot = std::nullopt);

    const std::vector<std::string>& applicationRoots() const { return m_roots; }
    const std::string& homePath() const { return m_home; }

    // Lists and measures every application. Blocking; `progress` is called
    // on the caller's thread before each bundle is opened. Throws
    // CancellationError when `stop` is requested, also while the last bundle
    // is measured: a cancelled scan never returns a list that looks
    // complete. Everything else (unreadable roots, bundles without an
    // identifier, bundles or images that cannot be measured) is counted in
    // the result. Images come after the bundles in the progress; a data
    // location two images would both claim is left out of both.
    ApplicationScanResult
    scan(std::stop_token stop = {},
         const std::function<void(const StorageToolProgress&)>& progress = {}) const;

    // Where an application's data may lie, under the home folder's Library;
    // nothing is checked on disk. Empty for an identifier that fails the
    // helper's identifier policy, so no path is ever built from "/" or "..".
    std::vector<ApplicationDataLocation> dataLocations(const std::string& bundleIdentifier) const;

    // The measured data items of the locations that exist; a location that
    // cannot be measured is left out.
    std::vector<ApplicationDataItem> dataItems(const std::string& bundleIdentifier,
                                               std::stop_token stop = {}) const;

    // Where an application image's data lies, read from disk: the folders
    // named exactly like its name or identifier in the home's .config,
    // .local/share and .cache; the desktop entries in .local/share/applications
    // that launch the image (by its path or real path); the icons those
    // entries name, under .local/share/icons. Left out as shared: a folder
    // whose name another desktop entry (in the home's or the system's
    // applications folders) carries as its name or file name, and an icon
    // another entry names. A name that is not one plain path component is
    // never used.
    std::vector<ApplicationDataLocation> imageDataLocations(const InstalledApplication& image) const;

    // The measured items of imageDataLocations().
    std::vector<ApplicationDataItem> imageDataItems(const InstalledApplication& image,
                                                    std::stop_token stop = {}) const;

    // The applications the package managers installed, read from their own
    // records (FlatpakInstallation, SnapInstallation, DpkgDatabase), each
    // with its package (InstalledApplication::package) and marked as never
    // uninstalled by Korvane (isSystemApplication):
    //   - Flatpak, system and user: each application's folder
    //     (<installation>/app/<id>) measured, its data in ~/.var/app/<id>
    //     (cache, config, data);
    //   - Snap: each application snap (not bases, snapd or kernels) at
    //     /snap/<name>, its size that of the package files of its revisions,
    //     its data ~/snap/<name>;
    //   - dpkg: each package owning a desktop entry the menus show, once,
    //     named by the entry that stands for it (DpkgDatabase::onePerPackage),
    //     its size the package's Installed-Size (no data items: apt leaves
    //     the home alone).
    // Nothing here is run; what can't be measured counts in `unreadable`.
    // Throws CancellationError when `stop` is requested.
    std::vector<InstalledApplication>
    packagedApplications(std::int64_t& unreadable, std::stop_token stop = {},
                         const std::function<void(const std::string& name)>& progress = {}) const;

    // Larger total first; equal totals by name in the natural order.
    static bool applicationPrecedes(const InstalledApplication& a, const InstalledApplication& b);

private:
    std::vector<ApplicationDataItem> measured(const std::vector<ApplicationDataLocation>& locations,
                                              std::stop_token stop) const;
    InstalledApplication imageApplication(const std::string& image, std::stop_token stop) const;

    std::vector<std::string> m_roots;
    std::string m_home;
    DirectorySizer m_sizer;
    std::shared_ptr<const platform::ToolRunning> m_tools;
    std::optional<std::string> m_packageSystemRoot;
};

} // namespace korvane
