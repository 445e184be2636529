#include "inventory/ApplicationScanner.h"

#include "helper-core/PrivilegedHelperPolicy.h"
#include "internal/PathText.h"
#include "inventory/ApplicationBundleFinder.h"
#include "platform/PropertyList.h"
#include "support/CancellationError.h"
#include "support/NaturalOrder.h"

#include <algorithm>
#include <map>
#include <sys/stat.h>

namespace korvane {

namespace {

constexpr std::string_view systemApplicationsPrefix = "/System/Applications/";

struct LocationPattern {
    ApplicationDataKind kind;
    std::string_view prefix;
    std::string_view suffix;
};

constexpr LocationPattern locationPatterns[] = {
    {ApplicationDataKind::applicationSupport, "Application Support/", ""},
    {ApplicationDataKind::cache, "Caches/", ""},
    {ApplicationDataKind::container, "Containers/", ""},
    {ApplicationDataKind::preferences, "Preferences/", ".plist"},
    {ApplicationDataKind::savedState, "Saved Application State/", ".savedState"},
    {ApplicationDataKind::webData, "WebKit/", ""},
    {ApplicationDataKind::webData, "HTTPStorages/", ""},
};

std::optional<std::string> firstString(const platform::PropertyListValue* info,
                                       std::string_view first, std::string_view second)
{
    if (info == nullptr) {
        return std::nullopt;
    }
    if (auto value = info->stringFor(first)) {
        return value;
    }
    return info->stringFor(second);
}

bool precedes(const InstalledApplication& a, const InstalledApplication& b,
              const NaturalOrder& names)
{
    const std::int64_t totalA = a.totalBytes();
    const std::int64_t totalB = b.totalBytes();
    if (totalA != totalB) {
        return totalA > totalB;
    }
    return names.compare(a.name, b.name) == std::weak_ordering::less;
}

} // namespace

ApplicationScanner::ApplicationScanner(std::optional<std::vector<std::string>> applicationRoots,
                                       const std::string& homePath, DirectorySizer sizer)
    : m_home(internal::standardisedPath(homePath))
    , m_sizer(std::move(sizer))
{
    if (applicationRoots) {
        m_roots = std::move(*applicationRoots);
    } else {
        m_roots = {"/Applications", "/Applications/Utilities", "/System/Applications",
                   "/System/Applications/Utilities",
                   internal::standardisedPath(homePath + "/Applications")};
    }
}

std::vector<ApplicationDataLocation>
ApplicationScanner::dataLocations(const std::string& bundleIdentifier) const
{
    std::vector<ApplicationDataLocation> locations;
    if (!PrivilegedHelperPolicy::isValidBundleIdentifier(bundleIdentifier)) {
        return locations;
    }
    const std::string library = m_home + "/Library/";
    for (const LocationPattern& pattern : locationPatterns) {
        locations.push_back({pattern.kind, library + std::string(pattern.prefix) +
                                               bundleIdentifier + std::string(pattern.suffix)});
    }
    return locations;
}

std::vector<ApplicationDataItem> ApplicationScanner::dataItems(const std::string& bundleIdentifier,
                                                               std::stop_token stop) const
{
    std::vector<ApplicationDataItem> items;
    for (const ApplicationDataLocation& location : dataLocations(bundleIdentifier)) {
        struct stat status {};
        if (::lstat(location.path.c_str(), &status) != 0) {
            continue;
        }
        const auto measured = m_sizer.measure(location.path, stop);
        if (!measured) {
            continue;
        }
        items.push_back(ApplicationDataItem{location.kind, location.path, measured->logicalBytes,
                                            measured->allocatedBytes, measured->itemCount,
                                            measured->unreadableCount > 0});
    }
    return items;
}

bool ApplicationScanner::applicationPrecedes(const InstalledApplication& a,
                                             const InstalledApplication& b)
{
    return precedes(a, b, NaturalOrder(TextLocale::current()));
}

ApplicationScanResult
ApplicationScanner::scan(std::stop_token stop,
                         const std::function<void(const StorageToolProgress&)>& progress) const
{
    const ApplicationBundleSearch search = ApplicationBundleFinder{m_roots, 3}.applicationBundles();
    ApplicationScanResult result;
    result.unreadableCount = search.unreadableRootCount;

    std::int64_t position = 0;
    for (const std::string& bundle : search.applications) {
        throwIfCancelled(stop);
        if (progress) {
            progress(StorageToolProgress{std::string(internal::nameWithoutExtension(bundle)),
                                         position, 0});
        }
        ++position;

        const auto info = platform::readPropertyList(bundle + "/Contents/Info.plist");
        const platform::PropertyListValue* dictionary =
            info && info->dictionaryValue() != nullptr ? &*info : nullptr;
        const std::optional<std::string> identifier =
            dictionary != nullptr ? dictionary->stringFor("CFBundleIdentifier") : std::nullopt;
        if (!identifier || identifier->empty()) {
            ++result.unreadableCount;
            continue;
        }
        // A cancellation inside the sizer propagates: the scan ends cancelled.
        const auto measured = m_sizer.measure(bundle, stop);
        if (!measured) {
            ++result.unreadableCount;
            continue;
        }

        InstalledApplication application;
        application.name = firstString(dictionary, "CFBundleDisplayName", "CFBundleName")
                               .value_or(std::string(internal::nameWithoutExtension(bundle)));
        application.bundleIdentifier = *identifier;
        application.version =
            firstString(dictionary, "CFBundleShortVersionString", "CFBundleVersion");
        application.path = bundle;
        application.applicationBytes = measured->allocatedBytes;
        application.dataItems = dataItems(*identifier, stop);
        // No usage database here: the last access of the bundle stands in.
        struct stat status {};
        if (::stat(bundle.c_str(), &status) == 0) {
            application.lastUsed = Date::fromTimespec(status.st_atim);
        }
        application.isSystemApplication = bundle.starts_with(systemApplicationsPrefix);
        result.applications.push_back(std::move(application));
    }
    // A cancellation noticed while measuring the last bundle's data ends the
    // scan too.
    throwIfCancelled(stop);

    std::map<std::string, std::vector<std::string>> copies;
    for (const InstalledApplication& application : result.applications) {
        copies[application.bundleIdentifier].push_back(application.path);
    }
    for (InstalledApplication& application : result.applications) {
        for (const std::string& path : copies[application.bundleIdentifier]) {
            if (path != application.path) {
                application.otherCopies.push_back(path);
            }
        }
    }
    const NaturalOrder names(TextLocale::current());
    std::stable_sort(result.applications.begin(), result.applications.end(),
                     [&names](const InstalledApplication& a, const InstalledApplication& b) {
                         return precedes(a, b, names);
                     });
    return result;
}

} // namespace korvane
