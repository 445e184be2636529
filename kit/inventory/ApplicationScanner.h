#pragma once

// The inventory of installed applications that the storage tools show and
// uninstall: every bundle in the application folders with its name,
// identifier and version, the space it takes, the data it keeps in the
// user's Library, when it was last used, and the other copies that share
// its identifier.

#include "records/ApplicationDataKind.h"
#include "records/InstalledApplication.h"
#include "records/StorageToolProgress.h"
#include "sizing/DirectorySizer.h"

#include <functional>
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
    // folder's Applications. Given roots are kept as they are.
    ApplicationScanner(std::optional<std::vector<std::string>> applicationRoots,
                       const std::string& homePath, DirectorySizer sizer = {});

    const std::vector<std::string>& applicationRoots() const { return m_roots; }
    const std::string& homePath() const { return m_home; }

    // Lists and measures every application. Blocking; `progress` is called
    // on the caller's thread before each bundle is opened. Throws
    // CancellationError when `stop` is requested, also while the last bundle
    // is measured: a cancelled scan never returns a list that looks
    // complete. Everything else (unreadable roots, bundles without an
    // identifier or that cannot be measured) is counted in the result.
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

    // Larger total first; equal totals by name in the natural order.
    static bool applicationPrecedes(const InstalledApplication& a, const InstalledApplication& b);

private:
    std::vector<std::string> m_roots;
    std::string m_home;
    DirectorySizer m_sizer;
};

} // namespace korvane
