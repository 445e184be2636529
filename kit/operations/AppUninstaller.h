#pragma once

// The checks of an application uninstall: where the application lies,
// whether the user alone may move it, whether it may be uninstalled at all,
// whether the bundle (or application image, see AppImage) on disk is still
// the one scanned, and which support items may go with it. All synchronous;
// they read the file system and never change it.

#include "helper-core/ApprovedApplicationRoot.h"
#include "records/AppUninstallAssessment.h"
#include "records/AppUninstallRejection.h"
#include "records/AppUninstallRequest.h"
#include "records/ApplicationDataKind.h"
#include "records/OperationFailure.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

class ApplicationComponentInspector;

class AppUninstaller {
public:
    static constexpr std::string_view errorDomain = AppUninstallRejection::domain;

    // Without roots: the three approved folders of the (standardised) home.
    // `isImageRunning` answers for an application image by its path; without
    // it no image counts as running.
    AppUninstaller(const std::string& homePath,
                   std::optional<std::map<ApprovedApplicationRoot, std::string>> approvedRoots,
                   std::set<std::string> protectedBundleIdentifiers,
                   std::vector<std::string> protectedBundlePaths,
                   std::function<bool(const std::string& bundleIdentifier)> isApplicationRunning,
                   std::function<bool(const std::string& imagePath)> isImageRunning = {});

    const std::string& homePath() const { return m_home; }
    // The roots present, in the order of allApprovedApplicationRoots.
    std::vector<std::string> approvedRootPaths() const;

    // The user may not write the folder holding the bundle, or the bundle.
    static bool needsAdministratorAccess(const std::string& applicationPath);
    // The root the bundle lies directly in, with the bundle's name.
    std::optional<std::pair<ApprovedApplicationRoot, std::string>>
    directApprovedRoot(const std::string& applicationPath) const;
    // The root one to three real folders above the bundle's folder; never
    // through a hidden folder or a package.
    std::optional<ApprovedApplicationRoot>
    enclosingApprovedRoot(const std::string& applicationPath) const;
    // In a sub-folder of a root and not movable by the user: the helper,
    // which moves only bundles directly in a root, cannot serve it.
    bool isAdministratorNeededInFolder(const std::string& applicationPath) const;

    bool isProtected(const InstalledApplication& application) const;
    // Whether an application with the identifier runs now.
    bool isApplicationRunning(const std::string& bundleIdentifier) const
    {
        return m_isRunning && m_isRunning(bundleIdentifier);
    }
    // Whether the application runs now: a bundle by its identifier, an
    // application image by its path.
    bool isApplicationRunning(const InstalledApplication& application) const;
    // Codes 10 to 12 of the operation domain, or the errno of a bundle gone.
    std::optional<OperationFailure> checkApplication(const InstalledApplication& application) const;
    // The scanner's data locations of the identifier, by standardised path.
    std::map<std::string, ApplicationDataKind>
    expectedSupportItems(const std::string& bundleIdentifier) const;
    // The same for the application: for an image, the scanner's image data
    // locations found on disk now.
    std::map<std::string, ApplicationDataKind>
    expectedSupportItems(const InstalledApplication& application) const;
    // The application's data items the request selected, by path.
    static std::vector<ApplicationDataItem> selectedDataItems(const AppUninstallRequest& request);
    // The first reason, in a fixed order, why the request may not run.
    std::optional<AppUninstallRejection> rejection(const AppUninstallRequest& request) const;
    // Right before a support item moves: still there, its folder writable,
    // and still a real item of the user's own below the home's Library or
    // one of the XDG folders an image's data lies in (.config, .local/share,
    // .cache).
    std::optional<OperationFailure> checkSupportItem(const std::string& path) const;

    // What the uninstall sheet shows before the user confirms: the
    // components that stay, the vendor's uninstaller and whether the helper
    // is needed or cannot serve the application. Blocks for the inspector's
    // package lookup.
    AppUninstallAssessment assessment(const InstalledApplication& application,
                                      const ApplicationComponentInspector& inspector) const;

private:
    std::string m_home;
    std::map<ApprovedApplicationRoot, std::string> m_roots;
    std::set<std::string> m_protectedIdentifiers;
    std::vector<std::string> m_protectedPaths;
    std::function<bool(const std::string&)> m_isRunning;
    std::function<bool(const std::string&)> m_isImageRunning;
};

} // namespace korvane
