/*
 * Scans the application roots for bundles and application images and, when a package system root
 * was given, adds what the package managers installed. Bundles get their data from fixed patterns
 * below the home's Library; images need a search through desktop entries, XDG folders and icons,
 * because their names alone do not prove ownership. Both ways produce plain locations first, which
 * one shared step then checks on disk and sizes. scan() joins the three sources under one running
 * progress position, removes data that two images claim, links copies with equal identifiers and
 * sorts last. What cannot be read raises a count, while a requested stop leaves by exception.
 */
#include "inventory/ApplicationScanner.h"

#include "helper-core/PrivilegedHelperPolicy.h"
#include "inventory/internal/DesktopEntryFolder.h"
#include "internal/PathText.h"
#include "inventory/AppImage.h"
#include "inventory/ApplicationBundleFinder.h"
#include "inventory/DesktopEntry.h"
#include "inventory/DpkgDatabase.h"
#include "inventory/FlatpakInstallation.h"
#include "inventory/SnapInstallation.h"
#include "paths/PathText.h"
#include "platform/FolderEntries.h"
#include "platform/PropertyList.h"
#include "platform/RealPath.h"
#include "platform/UniqueFd.h"
#include "support/CancellationError.h"
#include "support/CheckedNumber.h"
#include "support/NaturalOrder.h"

#include <algorithm>
#include <fcntl.h>
#include <iterator>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

// The closing slash matters: without it a sibling folder such as "/System/ApplicationsOld" would
// pass the prefix test in scan() too.
constexpr std::string_view systemApplicationsPrefix = "/System/Applications/";

// One rule for turning a bundle identifier into a path: Library folder + prefix + identifier +
// suffix. With "com.example.App", the preferences row gives "Preferences/com.example.App.plist"
// and the cache row "Caches/com.example.App".
struct LocationPattern {
    ApplicationDataKind kind;
    std::string_view prefix;
    std::string_view suffix;
};

// The kind is not a unique key: web data has two rows, so one application can have two items of
// that kind. dataLocations() returns its paths in the order of these rows.
constexpr LocationPattern locationPatterns[] = {
    {ApplicationDataKind::applicationSupport, "Application Support/", ""},
    {ApplicationDataKind::cache, "Caches/", ""},
    {ApplicationDataKind::container, "Containers/", ""},
    {ApplicationDataKind::preferences, "Preferences/", ".plist"},
    {ApplicationDataKind::savedState, "Saved Application State/", ".savedState"},
    {ApplicationDataKind::webData, "WebKit/", ""},
    {ApplicationDataKind::webData, "HTTPStorages/", ""},
};

// The string under `first`, or the one under `second` when the first is absent. A present but
// empty first string still wins, since the test is for presence and not for content. A null `info`
// gives no value.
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

// The system's folders of desktop entries, besides the home's own.
constexpr std::string_view systemEntryFolders[] = {
    "/usr/share/applications", "/usr/local/share/applications",
    "/var/lib/flatpak/exports/share/applications"};

// A name used as one path component of a data folder: not empty, no "/"
// or NUL, not hidden, not "." or "..", at most 255 bytes.
bool isPlainComponent(std::string_view name)
{
    // The leading dot test also covers "." and "..". NUL has to be refused because the path later
    // goes to lstat() through c_str(), which would stop at the NUL and check another path than the
    // one recorded.
    return !name.empty() && name.size() <= 255 && !name.starts_with('.') &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Folders of the XDG base folders that the desktop and its services share:
// never an application's own, whatever an image calls itself.
bool isSharedDataFolderName(std::string_view name)
{
    // Entries must be written in lower case, since the name is lower-cased before the search:
    // "Trash" and "trash" are both caught by "trash", but an entry "Trash" would never match.
    static constexpr std::string_view shared[] = {
        "applications", "autostart",   "backgrounds", "containers", "dconf",
        "desktop-directories", "environment.d", "evolution", "flatpak", "fontconfig",
        "fonts",        "gnome-shell", "gtk-2.0",     "gtk-3.0",    "gtk-4.0",
        "gvfs-metadata", "icons",      "keyrings",    "korvane",    "menus",
        "mime",         "nautilus",    "pulse",       "recently-used.xbel", "sounds",
        "systemd",      "themes",      "thumbnails",  "trash",      "user-dirs.dirs",
        "xdg-desktop-portal"};
    const std::string lower = internal::lowercased(name);
    return std::ranges::find(shared, std::string_view(lower)) != std::end(shared);
}

// The icon files below `folder` (four folder levels deep, links never
// followed) named `iconName` with an image extension.
void findIcons(const std::string& folder, std::string_view iconName, int depth,
               std::vector<std::string>& into)
{
    // A folder that cannot be listed adds nothing and is not reported; the search goes on with its
    // siblings.
    const auto names = platform::folderEntryNames(folder);
    if (!names) {
        return;
    }
    for (const std::string& name : *names) {
        if (name.starts_with('.')) {
            continue;
        }
        const std::string path = folder + "/" + name;
        struct stat status {};
        // lstat() describes a link itself, so a link is neither a folder nor a regular file below
        // and drops out. That keeps the recursion inside the real tree.
        if (::lstat(path.c_str(), &status) != 0) {
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            // The first call passes depth 0 for the icons folder. For
            // "icons/hicolor/48x48/apps/viewer.png" the listing of "apps" runs at depth 3; one
            // more level is still listed at depth 4, and its subfolders are not entered.
            if (depth < 4) {
                findIcons(path, iconName, depth + 1, into);
            }
            continue;
        }
        if (!S_ISREG(status.st_mode)) {
            continue;
        }
        for (std::string_view extension : {".png", ".svg", ".svgz", ".xpm"}) {
            // The length test makes the match exact: for icon "viewer", "viewer.png" has 6 + 4
            // bytes and matches, while "viewer-old.png" has the right start and end but is too
            // long. A file name can match one extension at most, so a path is added once per
            // visit.
            if (name.size() == iconName.size() + extension.size() && name.starts_with(iconName) &&
                name.ends_with(extension)) {
                into.push_back(path);
            }
        }
    }
}

// Larger totals come first, and names decide only between equal totals. Equal elements give false
// both ways, as the sort requires. The name order is passed in so that a sort can build it once.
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
                                       const std::string& homePath, DirectorySizer sizer,
                                       std::shared_ptr<const platform::ToolRunning> tools,
                                       std::optional<std::string> packageSystemRoot)
    : m_home(internal::standardisedPath(homePath))
    , m_sizer(std::move(sizer))
    , m_tools(std::move(tools))
    , m_packageSystemRoot(std::move(packageSystemRoot))
{
    // An empty list is not the same as no list: it is kept and leaves no folder to search, while a
    // missing one selects the defaults below.
    if (applicationRoots) {
        m_roots = std::move(*applicationRoots);
    } else {
        // The Utilities folders also lie within reach of their parents. The overlap gives no
        // double entries, because the bundle finder lists each real folder at most once.
        m_roots = {"/Applications", "/Applications/Utilities", "/System/Applications",
                   "/System/Applications/Utilities",
                   internal::standardisedPath(homePath + "/Applications")};
    }
}

std::vector<ApplicationDataLocation>
ApplicationScanner::dataLocations(const std::string& bundleIdentifier) const
{
    std::vector<ApplicationDataLocation> locations;
    // A refused identifier yields no data, yet scan() still lists the application itself, just
    // without data items.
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
    return measured(dataLocations(bundleIdentifier), std::move(stop));
}

// Works in three steps: sort the desktop entries into the image's own and those of others, accept
// the folders named like the image that no other entry claims, then find the icon files that only
// its own entries name. In doubt a path is left out, since what is returned here is treated as
// belonging to the image.
std::vector<ApplicationDataLocation>
ApplicationScanner::imageDataLocations(const InstalledApplication& image) const
{
    std::vector<ApplicationDataLocation> locations;
    const std::string share = m_home + "/.local/share";
    // Home and system entries stay in separate lists because only an entry in the home can become
    // a data location of the image.
    std::vector<internal::IndexedEntry> homeEntries;
    internal::readDesktopEntries(share + "/applications", homeEntries);
    std::vector<internal::IndexedEntry> systemEntries;
    for (std::string_view folder : systemEntryFolders) {
        internal::readDesktopEntries(std::string(folder), systemEntries);
    }

    const std::string imagePath = internal::standardisedPath(image.path);
    // An entry may name the image through a link or by its real place, so both spellings are
    // tried. When the real path cannot be found, the plain path stands in for it.
    const std::string realImage = platform::realPath(imagePath).value_or(imagePath);
    const auto launchesImage = [&](const DesktopEntry& entry) {
        return entry.launches(imagePath) || entry.launches(realImage);
    };
    std::set<std::string> ownIcons;
    std::set<std::string> sharedIcons;
    std::set<std::string> claimedNames; // lower-cased names other entries carry
    for (const auto* entries : {&homeEntries, &systemEntries}) {
        for (const internal::IndexedEntry& indexed : *entries) {
            const auto icon = indexed.entry.value("Icon");
            // The list's address tells which folder set an entry came from. A system entry that
            // launches the image fails this test and is handled like a foreign one: its icon
            // counts as shared and its names as claimed.
            if (entries == &homeEntries && launchesImage(indexed.entry)) {
                locations.push_back({ApplicationDataKind::desktopIntegration, indexed.path});
                if (icon) {
                    ownIcons.insert(*icon);
                }
                // Skipping the rest is essential: otherwise the image's own entry would claim the
                // image's name and mark its icon as shared, and its own folders and icons would be
                // dropped.
                continue;
            }
            if (icon) {
                sharedIcons.insert(*icon);
            }
            // Both the stem and the displayed name are claimed, without regard to case. A foreign
            // entry with the stem "viewer" therefore keeps ".config/Viewer" from being attributed
            // to an image named "Viewer".
            claimedNames.insert(internal::lowercased(indexed.stem));
            if (const auto name = indexed.entry.value("Name")) {
                claimedNames.insert(internal::lowercased(*name));
            }
        }
    }

    std::vector<std::string> names{image.name};
    // An image without an identifier carries an empty string here. With a distinct identifier
    // there are two names, and so up to six candidates over the three base folders.
    if (!image.bundleIdentifier.empty() && image.bundleIdentifier != image.name) {
        names.push_back(image.bundleIdentifier);
    }
    constexpr std::pair<ApplicationDataKind, std::string_view> folders[] = {
        {ApplicationDataKind::preferences, "/.config/"},
        {ApplicationDataKind::applicationSupport, "/.local/share/"},
        {ApplicationDataKind::cache, "/.cache/"}};
    for (const auto& [kind, base] : folders) {
        for (const std::string& name : names) {
            if (!isPlainComponent(name) || claimedNames.contains(internal::lowercased(name))) {
                continue;
            }
            if (isSharedDataFolderName(name)) {
                continue;
            }
            // Claims are compared in lower case, but the path keeps the exact spelling of the
            // name.
            const std::string path = m_home + std::string(base) + name;
            struct stat status {};
            // A link is passed over, as its target may lie elsewhere. Nothing asks for a folder,
            // so a plain file of that name is accepted too.
            if (::lstat(path.c_str(), &status) == 0 && !S_ISLNK(status.st_mode)) {
                locations.push_back({kind, path});
            }
        }
    }

    const std::string icons = share + "/icons";
    for (const std::string& icon : ownIcons) {
        // Removing an icon that another entry names would leave that entry without its picture.
        if (sharedIcons.contains(icon)) {
            continue;
        }
        std::vector<std::string> found;
        if (icon.starts_with('/')) {
            // Standardising has to come before the prefix test: "<icons>/../other.png" begins with
            // the icons folder as text, but becomes a path outside it and is refused.
            const std::string path = internal::standardisedPath(icon);
            struct stat status {};
            if (path.starts_with(icons + "/") && ::lstat(path.c_str(), &status) == 0 &&
                S_ISREG(status.st_mode)) {
                found.push_back(path);
            }
        } else if (isPlainComponent(icon)) {
            // A bare icon name says nothing about theme or size, so every matching file in the
            // tree is collected.
            findIcons(icons, icon, 0, found);
        }
        for (std::string& path : found) {
            locations.push_back({ApplicationDataKind::desktopIntegration, std::move(path)});
        }
    }
    // unique() drops only neighbours, hence the sort. An icon named once by path and once by bare
    // name would otherwise appear twice. scan() relies on this: it counts claims by path, and a
    // repeat within one image would look like a second image's claim and remove the item.
    std::ranges::sort(locations, {}, &ApplicationDataLocation::path);
    const auto repeated = std::ranges::unique(locations, {}, &ApplicationDataLocation::path);
    locations.erase(repeated.begin(), repeated.end());
    return locations;
}

std::vector<ApplicationDataItem>
ApplicationScanner::imageDataItems(const InstalledApplication& image, std::stop_token stop) const
{
    return measured(imageDataLocations(image), std::move(stop));
}

// Turns locations into sized items, keeping their order. Missing and unmeasurable locations both
// vanish without being counted; an item measured only in part stays and carries the flag for
// unreadable contents.
std::vector<ApplicationDataItem>
ApplicationScanner::measured(const std::vector<ApplicationDataLocation>& locations,
                             std::stop_token stop) const
{
    std::vector<ApplicationDataItem> items;
    for (const ApplicationDataLocation& location : locations) {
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

InstalledApplication ApplicationScanner::imageApplication(const std::string& image,
                                                          std::stop_token stop) const
{
    // The file's state is taken before and after it is described and kept only when both agree. If
    // the image is replaced in between, the description may belong to the old file, so
    // scannedImage stays unset.
    const auto before = AppImage::scannedFile(image);
    const AppImage described = AppImage::describe(image, m_tools.get(), stop);
    InstalledApplication application;
    if (before && before == AppImage::scannedFile(image)) {
        application.scannedImage = before;
    }
    application.name = described.name;
    // Empty stands for "no identifier", which scan() relies on when it groups copies.
    application.bundleIdentifier = described.identifier.value_or(std::string());
    application.version = described.version;
    application.path = image;
    application.isAppImage = true;
    return application;
}

// Goes through Flatpak, Snap and dpkg in turn, announcing each application before it is sized.
// `unreadable` is added to and never reset, so a caller can pass a count already under way.
std::vector<InstalledApplication> ApplicationScanner::packagedApplications(
    std::int64_t& unreadable, std::stop_token stop,
    const std::function<void(const std::string& name)>& progress) const
{
    std::vector<InstalledApplication> applications;
    if (!m_packageSystemRoot) {
        return applications;
    }
    PathContext context;
    context.home = m_home;
    context.systemRoot = *m_packageSystemRoot;
    const auto announce = [&](const std::string& name) {
        // The stop is tested before the progress call, so an application is not announced once a
        // stop has been seen.
        throwIfCancelled(stop);
        if (progress) {
            progress(name);
        }
    };
    const auto packaged = [](PackageSource source) {
        InstalledApplication application;
        application.isSystemApplication = true;
        application.package = std::move(source);
        return application;
    };

    for (const FlatpakInstallation& installation : FlatpakInstallation::standard(context)) {
        for (const FlatpakInstallation::Application& app : installation.applications()) {
            announce(app.id);
            const auto folderSize = m_sizer.measure(app.folder, stop);
            // A Flatpak application whose folder cannot be sized is left out altogether, unlike a
            // snap or dpkg package, which stays in the list with the size that is known.
            if (!folderSize) {
                ++unreadable;
                continue;
            }
            InstalledApplication application = packaged(
                {PackageSource::Manager::flatpak, app.id, installation.isUserInstallation()});
            application.name =
                app.entry ? app.entry->value("Name").value_or(app.id) : app.id;
            application.bundleIdentifier = app.id;
            application.version = app.version;
            application.path = app.folder;
            application.applicationBytes = folderSize->allocatedBytes;
            const std::string data = m_home + "/.var/app/" + app.id;
            application.dataItems =
                measured({{ApplicationDataKind::cache, data + "/cache"},
                          {ApplicationDataKind::preferences, data + "/config"},
                          {ApplicationDataKind::applicationSupport, data + "/data"}},
                         stop);
            applications.push_back(std::move(application));
        }
    }

    for (const SnapInstallation::Snap& snap : SnapInstallation::standard(context).snaps()) {
        if (!snap.isApplication()) {
            continue;
        }
        announce(snap.name);
        InstalledApplication application = packaged({PackageSource::Manager::snap, snap.name});
        application.name = snap.title.value_or(
            snap.entry ? snap.entry->value("Name").value_or(snap.name) : snap.name);
        application.bundleIdentifier = snap.name;
        application.version = snap.version;
        application.path = snap.folder;
        // Starts false when there are no package files, so a snap without any counts as unreadable
        // instead of passing as measured.
        bool measuredAll = !snap.packageFiles.empty();
        for (const std::string& file : snap.packageFiles) {
            const auto size = m_sizer.measure(file, stop);
            // One failure makes this false for good, but the later files are still measured. With
            // three files of which one fails, the other two are summed and `unreadable` rises by
            // one, not per file.
            measuredAll = measuredAll && size.has_value();
            if (size) {
                // The sum stops at the limit of its type instead of overflowing.
                application.applicationBytes =
                    saturatingAdd(application.applicationBytes, size->allocatedBytes);
            }
        }
        if (!measuredAll) {
            ++unreadable;
        }
        application.dataItems = measured(
            {{ApplicationDataKind::applicationSupport, m_home + "/snap/" + snap.name}}, stop);
        applications.push_back(std::move(application));
    }

    for (DpkgDatabase::DesktopApplication& app : DpkgDatabase::onePerPackage(
             DpkgDatabase::standard(context).desktopApplications())) {
        announce(app.desktopID);
        InstalledApplication application =
            packaged({PackageSource::Manager::dpkg, app.package.name});
        application.name = app.entry.value("Name").value_or(app.desktopID);
        application.bundleIdentifier = app.desktopID;
        application.version = app.package.version;
        // The path is that of the desktop entry, not of a folder, as a dpkg package has no single
        // folder of its own here.
        application.path = app.entryPath;
        if (app.package.installedBytes) {
            application.applicationBytes = *app.package.installedBytes;
        } else {
            ++unreadable;
        }
        applications.push_back(std::move(application));
    }
    return applications;
}

bool ApplicationScanner::applicationPrecedes(const InstalledApplication& a,
                                             const InstalledApplication& b)
{
    // Builds the name order on each call, which suits single comparisons; scan() uses the same
    // rule with one order for the whole sort.
    return precedes(a, b, NaturalOrder(TextLocale::current()));
}

// The phases depend on their order: bundles, then images, then the removal of doubly claimed data,
// then packages, and at the end copies and sorting over the full list.
ApplicationScanResult
ApplicationScanner::scan(std::stop_token stop,
                         const std::function<void(const StorageToolProgress&)>& progress) const
{
    const ApplicationBundleSearch search = ApplicationBundleFinder{m_roots, 3}.applicationBundles();
    ApplicationScanResult result;
    result.unreadableCount = search.unreadableRootCount;

    // Shared by all phases and raised before an item is examined, so skipped items count too.
    // After two bundles, one of them unreadable, the first image is reported at position 2.
    std::int64_t position = 0;
    for (const std::string& bundle : search.applications) {
        // The finder does not look at cancellation, so a stop requested during the listing is
        // first noticed here.
        throwIfCancelled(stop);
        if (progress) {
            progress(StorageToolProgress{std::string(internal::nameWithoutExtension(bundle)),
                                         position, 0});
        }
        ++position;

        const auto info = platform::readPropertyList(bundle + "/Contents/Info.plist");
        // Points into `info`, which must therefore outlive its use in this round. A property list
        // that is not a dictionary is treated like a missing one.
        const platform::PropertyListValue* dictionary =
            info && info->dictionaryValue() != nullptr ? &*info : nullptr;
        const std::optional<std::string> identifier =
            dictionary != nullptr ? dictionary->stringFor("CFBundleIdentifier") : std::nullopt;
        // The identifier leads to the data and the copies, so a bundle without one is counted and
        // not listed.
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
    std::map<std::string, int> imageLocationUses;
    // An index rather than an iterator, because adding images may move the vector's storage. It
    // marks where the bundles end, so the removal below leaves them alone.
    const std::size_t firstImage = result.applications.size();
    for (const std::string& image : search.images) {
        throwIfCancelled(stop);
        if (progress) {
            progress(StorageToolProgress{std::string(lastPathComponent(image)), position, 0});
        }
        ++position;
        // Has to precede the data search, which works from the name and identifier set here.
        InstalledApplication application = imageApplication(image, stop);
        const auto measured = m_sizer.measure(image, stop);
        if (!measured) {
            ++result.unreadableCount;
            continue;
        }
        application.applicationBytes = measured->allocatedBytes;
        application.dataItems = imageDataItems(application, stop);
        for (const ApplicationDataItem& item : application.dataItems) {
            // Counts the images claiming each path. An item's path is unique within its image, so
            // a count above one means at least two images.
            ++imageLocationUses[item.path];
        }
        struct stat status {};
        if (::lstat(image.c_str(), &status) == 0) {
            application.lastUsed = Date::fromTimespec(status.st_atim);
        }
        result.applications.push_back(std::move(application));
    }
    // A folder two images would both claim (same name, or one's name is the
    // other's identifier) belongs to neither for certain: it is offered for
    // neither.
    for (std::size_t index = firstImage; index < result.applications.size(); ++index) {
        // This needs a pass of its own: a later image can raise the count of an item an earlier
        // one already holds. With two images named "Viewer", ".config/Viewer" reaches 2 and leaves
        // both lists.
        std::erase_if(result.applications[index].dataItems, [&](const ApplicationDataItem& item) {
            return imageLocationUses[item.path] > 1;
        });
    }
    // Packages join after the removal, so their data items take no part in the counting of claims.
    if (m_packageSystemRoot) {
        auto packaged = packagedApplications(result.unreadableCount, stop,
                                             [&](const std::string& name) {
                                                 if (progress) {
                                                     progress(StorageToolProgress{name, position, 0});
                                                 }
                                                 ++position;
                                             });
        std::ranges::move(packaged, std::back_inserter(result.applications));
    }
    // A cancellation noticed while measuring the last application's data
    // ends the scan too.
    throwIfCancelled(stop);

    std::map<std::string, std::vector<std::string>> copies;
    for (const InstalledApplication& application : result.applications) {
        // Without this test, images lacking an identifier would all be listed as copies of one
        // another.
        if (!application.bundleIdentifier.empty()) {
            copies[application.bundleIdentifier].push_back(application.path);
        }
    }
    for (InstalledApplication& application : result.applications) {
        if (application.bundleIdentifier.empty()) {
            continue;
        }
        for (const std::string& path : copies[application.bundleIdentifier]) {
            // Paths tell the copies apart. With one identifier at A, B and C, the application at B
            // receives A and C, in the order they were found, since sorting comes later.
            if (path != application.path) {
                application.otherCopies.push_back(path);
            }
        }
    }
    const NaturalOrder names(TextLocale::current());
    // Being stable, the sort leaves applications with equal totals and equally ranked names in the
    // order found: bundles, images, then packages.
    std::stable_sort(result.applications.begin(), result.applications.end(),
                     [&names](const InstalledApplication& a, const InstalledApplication& b) {
                         return precedes(a, b, names);
                     });
    return result;
}

} // namespace korvane
