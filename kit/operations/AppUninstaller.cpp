#include "operations/AppUninstaller.h"

#include "inventory/AppImage.h"
#include "inventory/ApplicationScanner.h"
#include "operations/OperationError.h"
#include "paths/PathText.h"
#include "platform/PropertyList.h"
#include "support/Localized.h"
#include "tools/ApplicationComponentInspector.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

std::string standardised(const std::string& path)
{
    std::string text = std::filesystem::path(path).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

std::string parentOf(const std::string& standardisedPath)
{
    const std::size_t slash = standardisedPath.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : standardisedPath.substr(0, slash);
}

// Links resolved as far as the path exists; the rest kept as written.
std::string resolved(const std::string& path)
{
    std::error_code error;
    const auto real = std::filesystem::weakly_canonical(path, error);
    return error ? standardised(path) : standardised(real.string());
}

// A bundle ("*.app") or an application image (a regular file, not a link,
// with the image marker).
bool isApplicationPath(const std::string& standardisedPath)
{
    const std::string name = std::string(lastPathComponent(standardisedPath));
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return AppImage::hasMagic(standardisedPath);
    }
    std::string extension = name.substr(dot + 1);
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "app" || AppImage::hasMagic(standardisedPath);
}

// A folder shown as one item: a bundle with a known package extension.
bool isPackage(const std::string& folder)
{
    const std::string name = std::string(lastPathComponent(folder));
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return false;
    }
    static const std::set<std::string> packages{"app",  "bundle", "framework", "plugin",
                                                "kext", "appex",  "pkg",       "xpc"};
    std::string extension = name.substr(dot + 1);
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return packages.contains(extension);
}

} // namespace

AppUninstaller::AppUninstaller(
    const std::string& homePath,
    std::optional<std::map<ApprovedApplicationRoot, std::string>> approvedRoots,
    std::set<std::string> protectedBundleIdentifiers, std::vector<std::string> protectedBundlePaths,
    std::function<bool(const std::string&)> isApplicationRunning,
    std::function<bool(const std::string&)> isImageRunning)
    : m_home(standardised(homePath))
    , m_roots(approvedRoots ? std::move(*approvedRoots) : folderPaths(standardised(homePath)))
    , m_protectedIdentifiers(std::move(protectedBundleIdentifiers))
    , m_protectedPaths(std::move(protectedBundlePaths))
    , m_isRunning(std::move(isApplicationRunning))
    , m_isImageRunning(std::move(isImageRunning))
{
}

bool AppUninstaller::isApplicationRunning(const InstalledApplication& application) const
{
    if (application.isAppImage) {
        return m_isImageRunning && m_isImageRunning(standardised(application.path));
    }
    return isApplicationRunning(application.bundleIdentifier);
}

std::vector<std::string> AppUninstaller::approvedRootPaths() const
{
    std::vector<std::string> paths;
    for (const ApprovedApplicationRoot root : allApprovedApplicationRoots) {
        if (const auto found = m_roots.find(root); found != m_roots.end()) {
            paths.push_back(found->second);
        }
    }
    return paths;
}

bool AppUninstaller::needsAdministratorAccess(const std::string& applicationPath)
{
    const std::string path = standardised(applicationPath);
    return ::access(parentOf(path).c_str(), W_OK) != 0 || ::access(path.c_str(), W_OK) != 0;
}

std::optional<std::pair<ApprovedApplicationRoot, std::string>>
AppUninstaller::directApprovedRoot(const std::string& applicationPath) const
{
    const std::string path = standardised(applicationPath);
    if (!isApplicationPath(path)) {
        return std::nullopt;
    }
    const std::string parent = resolved(parentOf(path));
    for (const ApprovedApplicationRoot root : allApprovedApplicationRoots) {
        const auto found = m_roots.find(root);
        if (found != m_roots.end() && resolved(found->second) == parent) {
            return std::pair{root, std::string(lastPathComponent(path))};
        }
    }
    return std::nullopt;
}

std::optional<ApprovedApplicationRoot>
AppUninstaller::enclosingApprovedRoot(const std::string& applicationPath) const
{
    const std::string path = standardised(applicationPath);
    if (!isApplicationPath(path)) {
        return std::nullopt;
    }
    std::string folder = parentOf(path);
    for (int level = 0; level < 3; ++level) {
        struct stat status {};
        if (std::string(lastPathComponent(folder)).starts_with(".") ||
            ::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            isPackage(folder)) {
            return std::nullopt;
        }
        const std::string parent = resolved(parentOf(folder));
        for (const ApprovedApplicationRoot root : allApprovedApplicationRoots) {
            const auto found = m_roots.find(root);
            if (found != m_roots.end() && resolved(found->second) == parent) {
                return root;
            }
        }
        folder = parentOf(folder);
    }
    return std::nullopt;
}

bool AppUninstaller::isAdministratorNeededInFolder(const std::string& applicationPath) const
{
    return !directApprovedRoot(applicationPath) && enclosingApprovedRoot(applicationPath) &&
           needsAdministratorAccess(applicationPath);
}

bool AppUninstaller::isProtected(const InstalledApplication& application) const
{
    if (m_protectedIdentifiers.contains(application.bundleIdentifier)) {
        return true;
    }
    const std::string path = resolved(application.path);
    return std::ranges::any_of(m_protectedPaths, [&](const std::string& protectedPath) {
        return resolved(protectedPath) == path;
    });
}

std::optional<OperationFailure>
AppUninstaller::checkApplication(const InstalledApplication& application) const
{
    const std::string path = standardised(application.path);
    if (!directApprovedRoot(path) && !enclosingApprovedRoot(path)) {
        return OperationFailure::own(
            10, OperationFailureKind::validationFailed,
            localized("%@ is not inside an approved Applications folder.", "", {application.name}));
    }
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        const int error = errno;
        return OperationFailure{
            OperationFailureKind::fileDisappeared, std::string(OperationError::posixDomain), error,
            localized("%@ is no longer at %@.", "", {application.name, path}), std::nullopt};
    }
    if (application.isAppImage) {
        // The scan read the image's identity from inside it; here it must
        // still be an image, a file of its own and not a link (the move
        // itself then holds on to the file checked).
        if (!S_ISREG(status.st_mode) || !AppImage::hasMagic(path)) {
            return OperationFailure::own(
                11, OperationFailureKind::validationFailed,
                localized("%@ is a symbolic link or not an application bundle, so "
                          "Korvane left it in place.",
                          "", {std::string(lastPathComponent(path))}));
        }
        // Another image renamed onto the path since the scan has the marker
        // too: only the file the scan read, unchanged, is the application.
        if (!application.scannedImage || AppImage::scannedFile(path) != application.scannedImage) {
            return OperationFailure::own(
                12, OperationFailureKind::validationFailed,
                localized("%@ was replaced or changed after it was scanned, so Korvane left it "
                          "in place. Scan again to uninstall it.",
                          "Why an application image was not uninstalled; its file name",
                          {std::string(lastPathComponent(path))}));
        }
        return std::nullopt;
    }
    if (!S_ISDIR(status.st_mode)) {
        return OperationFailure::own(
            11, OperationFailureKind::validationFailed,
            localized("%@ is a symbolic link or not an application bundle, so "
                      "Korvane left it in place.",
                      "", {std::string(lastPathComponent(path))}));
    }
    const auto info = platform::readPropertyList(path + "/Contents/Info.plist");
    if (!info || info->stringFor("CFBundleIdentifier") != application.bundleIdentifier) {
        return OperationFailure::own(
            12, OperationFailureKind::validationFailed,
            localized("%@'s bundle identifier changed after it was scanned, "
                      "so Korvane left it in place.",
                      "", {application.name}));
    }
    return std::nullopt;
}

std::map<std::string, ApplicationDataKind>
AppUninstaller::expectedSupportItems(const std::string& bundleIdentifier) const
{
    std::map<std::string, ApplicationDataKind> expected;
    for (const ApplicationDataLocation& location :
         ApplicationScanner(std::nullopt, m_home).dataLocations(bundleIdentifier)) {
        expected.emplace(standardised(location.path), location.kind);
    }
    return expected;
}

std::map<std::string, ApplicationDataKind>
AppUninstaller::expectedSupportItems(const InstalledApplication& application) const
{
    if (!application.isAppImage) {
        return expectedSupportItems(application.bundleIdentifier);
    }
    std::map<std::string, ApplicationDataKind> expected;
    for (const ApplicationDataLocation& location :
         ApplicationScanner(std::nullopt, m_home).imageDataLocations(application)) {
        expected.emplace(standardised(location.path), location.kind);
    }
    return expected;
}

std::vector<ApplicationDataItem>
AppUninstaller::selectedDataItems(const AppUninstallRequest& request)
{
    std::vector<ApplicationDataItem> items;
    for (const ApplicationDataItem& item : request.application.dataItems) {
        if (request.selectedDataItemIDs.contains(item.path)) {
            items.push_back(item);
        }
    }
    std::ranges::stable_sort(items, {}, &ApplicationDataItem::path);
    return items;
}

std::optional<AppUninstallRejection>
AppUninstaller::rejection(const AppUninstallRequest& request) const
{
    using Reason = AppUninstallRejection::Reason;
    const InstalledApplication& application = request.application;
    if (!request.reviewedPaths) {
        return AppUninstallRejection{Reason::pathsNotReviewed, {}};
    }
    if (isProtected(application)) {
        return AppUninstallRejection{Reason::protectedApplication, {}};
    }
    if (application.isSystemApplication || standardised(application.path).starts_with("/System/")) {
        return AppUninstallRejection{Reason::systemApplication, {}};
    }
    if ((!application.bundleIdentifier.empty() &&
         request.runningBundleIdentifiers.contains(application.bundleIdentifier)) ||
        (application.isAppImage && isApplicationRunning(application))) {
        return AppUninstallRejection{Reason::currentlyRunning, {}};
    }
    if (checkApplication(application)) {
        return AppUninstallRejection{
            Reason::invalidApplication,
            application.isAppImage ? std::string(lastPathComponent(standardised(application.path)))
                                   : std::string()};
    }
    if (isAdministratorNeededInFolder(application.path)) {
        return AppUninstallRejection{Reason::administratorNeededInFolder, {}};
    }
    const auto expected = expectedSupportItems(application);
    for (const ApplicationDataItem& item : selectedDataItems(request)) {
        const auto found = expected.find(standardised(item.path));
        if (found == expected.end() || found->second != item.kind) {
            return AppUninstallRejection::invalidSupportPath(item.path);
        }
    }
    if (!request.externalComponents.empty() && !request.acknowledgedExternalComponents) {
        return AppUninstallRejection{Reason::externalComponentsNotAcknowledged, {}};
    }
    return std::nullopt;
}

std::optional<OperationFailure> AppUninstaller::checkSupportItem(const std::string& itemPath) const
{
    const std::string path = standardised(itemPath);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) { // a link to nothing counts as missing
        return OperationFailure{
            OperationFailureKind::fileDisappeared, std::string(OperationError::posixDomain), ENOENT,
            localized("The item disappeared after the application scan and was not moved.", ""),
            std::nullopt};
    }
    if (::access(parentOf(path).c_str(), W_OK) != 0) {
        return OperationFailure::own(
            13, OperationFailureKind::parentNotWritable,
            localized("The item's folder is not writable, so macOS did not allow Korvane to move "
                      "it.",
                      ""));
    }
    const std::string real = resolved(path);
    const bool inDataFolder =
        std::ranges::any_of(std::array{"/Library", "/.config", "/.local/share", "/.cache"},
                            [&](const char* folder) {
                                return real.starts_with(resolved(m_home + folder) + "/");
                            });
    if (!inDataFolder || ::lstat(path.c_str(), &status) != 0 ||
        S_ISLNK(status.st_mode) || status.st_uid != ::getuid()) {
        return OperationFailure::own(
            14, OperationFailureKind::validationFailed,
            localized("The support item changed after it was scanned and no "
                      "longer passes Korvane's safety checks.",
                      ""));
    }
    return std::nullopt;
}

AppUninstallAssessment
AppUninstaller::assessment(const InstalledApplication& application,
                           const ApplicationComponentInspector& inspector) const
{
    return AppUninstallAssessment{
        inspector.externalComponents(application), needsAdministratorAccess(application.path),
        inspector.vendorUninstaller(application), isAdministratorNeededInFolder(application.path)};
}

} // namespace korvane
