#include "tools/ExploreTexts.h"

#include "inventory/PackageCommand.h"
#include "safety/ManagedPlaces.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "tools/StorageFileSupport.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace korvane::app {

namespace {

// The package manager as a sentence names it, as the safety rule names the
// owners of what Korvane never moves.
std::string managerName(PackageSource::Manager manager)
{
    switch (manager) {
    case PackageSource::Manager::flatpak:
        return ManagedPlaces::ownerName(ManagedPlace::Owner::flatpak);
    case PackageSource::Manager::snap:
        return ManagedPlaces::ownerName(ManagedPlace::Owner::snap);
    case PackageSource::Manager::dpkg:
        break;
    }
    return ManagedPlaces::ownerName(ManagedPlace::Owner::system);
}

QDate dayOf(Date date, const QTimeZone& zone)
{
    return QDateTime::fromMSecsSinceEpoch(
               static_cast<qint64>(std::llround(date.secondsSince1970 * 1000.0)), zone)
        .date();
}

} // namespace

std::string pathName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string parentFolder(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {};
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string showInFinderTitle()
{
    return localized("Show in Finder", "Reveals a file in the file manager");
}

std::string applicationCountText(std::int64_t shown, std::int64_t total)
{
    if (shown == total) {
        return localizedPlural("%lld application", "%lld applications", total,
                               "Applications page: how many are listed");
    }
    return localizedPlural("%2$lld of %1$lld application", "%2$lld of %1$lld applications", total,
                           "While a search leaves some applications out", {shown});
}

std::optional<std::string> unmeasuredApplicationsText(std::int64_t count)
{
    if (count < 1) {
        return std::nullopt;
    }
    return localizedPlural("%lld app couldn't be measured", "%lld apps couldn't be measured",
                           count, "Applications page note");
}

std::string applicationSelectionText(const std::optional<InstalledApplication>& application)
{
    if (!application) {
        return localized("Nothing selected", "Applications page: no application chosen");
    }
    if (application->package) {
        return localized("%@ was installed by %@: remove it with its own command",
                         "Applications page: an application a package manager keeps; the second "
                         "placeholder is Flatpak, Snap or the system's package manager",
                         {application->name, managerName(application->package->manager)});
    }
    if (application->isSystemApplication) {
        return localized("%@ is part of macOS and can't be uninstalled",
                         "Applications page: a system application", {application->name});
    }
    return application->name + " · " + ByteFormat::string(application->totalBytes());
}

std::string applicationPlacesText()
{
    return localized("AppImage files in ~/Applications and /Applications · Flatpak apps in "
                     "/var/lib/flatpak and ~/.local/share/flatpak · snaps in /snap · the system's "
                     "packages in /usr/share/applications",
                     "Applications page: where Korvane looks for apps; keep the paths as they are");
}

std::optional<std::string> packageTagText(const InstalledApplication& application)
{
    if (!application.package) {
        return std::nullopt;
    }
    if (application.package->manager != PackageSource::Manager::dpkg) {
        return managerName(application.package->manager);
    }
    return localized("System package",
                     "Applications tag: an app the system's package manager installed");
}

std::optional<std::string> packageRemovalText(const InstalledApplication& application)
{
    if (!application.package) {
        return std::nullopt;
    }
    const std::string manager = managerName(application.package->manager);
    if (const auto command = removalCommand(*application.package)) {
        return localized("Installed by %@. To remove it, run: %@",
                         "Applications page details: the package manager, then the command "
                         "that removes the app, which Korvane never runs itself",
                         {manager, *command});
    }
    return localized("Installed by %@. Remove it with its own tools.",
                     "Applications page details: the package manager's name", {manager});
}

std::string applicationSizesNoteText(const std::vector<InstalledApplication>& applications)
{
    const bool hasSystemPackages =
        std::ranges::any_of(applications, [](const InstalledApplication& application) {
            return application.package &&
                   application.package->manager == PackageSource::Manager::dpkg;
        });
    if (hasSystemPackages) {
        return localized("Sizes include each app's data and caches; a system package's size is "
                         "the one its package records.",
                         "Applications header when the system's packages are listed");
    }
    return localized("Sizes include each app's data and caches.", "Applications header");
}

std::string applicationSizeBreakdownText(const InstalledApplication& application)
{
    if (application.package && application.package->manager == PackageSource::Manager::dpkg) {
        return localized("Installed size %@, as its package records it",
                         "Applications page details: the size dpkg records for the package",
                         {ByteFormat::string(application.applicationBytes)});
    }
    bool hasCaches = false;
    bool hasData = false;
    for (const ApplicationDataItem& item : application.dataItems) {
        (item.kind == ApplicationDataKind::cache ? hasCaches : hasData) = true;
    }
    std::vector<std::string> parts{localized("App %@", "Size of the app itself",
                                             {ByteFormat::string(application.applicationBytes)})};
    const std::string caches = localized("Caches %@", "Size of the app's caches",
                                         {ByteFormat::string(application.cacheBytes())});
    if (hasData) {
        parts.push_back(localized("Data %@", "Size of the app's data",
                                  {ByteFormat::string(application.nonCacheDataBytes())}));
        parts.push_back(hasCaches ? caches
                                  : localized("No caches found in folders named after %@",
                                              "Applications page details", {application.name}));
    } else if (hasCaches) {
        parts.push_back(caches);
        parts.push_back(localized("No data found in folders named after %@",
                                  "Applications page details", {application.name}));
    } else {
        parts.push_back(localized("No data or caches found in folders named after %@",
                                  "Applications page details", {application.name}));
    }
    return joinedWith(parts.begin(), parts.end(), " · ");
}

std::string relativeDayText(const std::optional<Date>& date, Date now, const QTimeZone& zone)
{
    constexpr std::string_view comment = "Modified or Last used column";
    if (!date) {
        return localized("Unknown", "Modified or Last used column: no date known");
    }
    const QDate day = dayOf(*date, zone);
    const QDate today = dayOf(now, zone);
    const qint64 days = day.daysTo(today);
    if (days < 1) {
        return localized("Today", comment);
    }
    if (days == 1) {
        return localized("Yesterday", comment);
    }
    if (days < 7) {
        return localizedPlural("%lld day ago", "%lld days ago", days, comment);
    }
    if (days < 30) {
        return localizedPlural("%lld week ago", "%lld weeks ago", days / 7, comment);
    }
    int months = (today.year() - day.year()) * 12 + (today.month() - day.month());
    if (today.day() < day.day()) {
        --months;
    }
    if (months < 12) {
        return localizedPlural("%lld month ago", "%lld months ago", std::max(months, 1), comment);
    }
    return localizedPlural("%lld year ago", "%lld years ago", std::max(months / 12, 1), comment);
}

std::string longDateText(Date date, const QTimeZone& zone)
{
    return QLocale().toString(dayOf(date, zone), QLocale::LongFormat).toStdString();
}

std::string lastUsedText(const std::optional<Date>& date, const QTimeZone& zone)
{
    if (!date) {
        return localized("Last used date unknown", "Applications page details");
    }
    return localized("Last used %@", "Applications page details", {longDateText(*date, zone)});
}

std::string modifiedText(const std::optional<Date>& date, const QTimeZone& zone)
{
    if (!date) {
        return localized("Modified date unknown", "Explore details");
    }
    return localized("Modified %@", "Explore details", {longDateText(*date, zone)});
}

std::string duplicateSetCountText(std::int64_t sets)
{
    if (sets == 0) {
        return localized("No duplicates found", "Duplicates page title");
    }
    return localizedPlural("%lld set of duplicates", "%lld sets of duplicates", sets,
                           "Duplicates page title");
}

std::string largestFileCountText(std::int64_t files)
{
    if (files == 0) {
        return localized("No large files found", "Largest Files page title");
    }
    return localizedPlural("%lld largest file", "%lld largest files", files,
                           "Largest Files page title");
}

std::optional<std::string> unreadableFilesText(std::int64_t count)
{
    if (count < 1) {
        return std::nullopt;
    }
    return localizedPlural("%lld file couldn't be read", "%lld files couldn't be read", count,
                           "Explore header note");
}

std::optional<std::string> skippedFilesText(std::int64_t unreadable, std::int64_t cloudOnly)
{
    std::vector<std::string> parts;
    if (unreadable > 0) {
        parts.push_back(localizedPlural(
            "%lld file couldn't be read and was skipped (it may be protected by macOS)",
            "%lld files couldn't be read and were skipped (some are protected by macOS)",
            unreadable, "Duplicates header note"));
    }
    if (cloudOnly > 0) {
        parts.push_back(
            localizedPlural("%lld cloud-only file skipped", "%lld cloud-only files skipped",
                            cloudOnly, "Duplicates header note"));
    }
    if (parts.empty()) {
        return std::nullopt;
    }
    return joinedWith(parts.begin(), parts.end(), " · ");
}

std::optional<std::string> duplicateSizeLimitText(std::int64_t minimumFileSize)
{
    if (minimumFileSize <= 1) {
        return std::nullopt;
    }
    return localized("Files under %@ aren't compared.",
                     "Duplicates: files smaller than the limit are left out of the comparison",
                     {ByteFormat::string(minimumFileSize)});
}

std::string noDuplicatesText(std::int64_t minimumFileSize)
{
    const std::string none = localized("No duplicates were found in the folders you chose.",
                                       "Duplicates empty table");
    const auto limit = duplicateSizeLimitText(minimumFileSize);
    return limit ? none + " " + *limit : none;
}

std::string searchedPlacesText(const std::vector<std::string>& folders, const std::string& home,
                               const std::vector<std::string>& volumes)
{
    if (folders.size() == 1) {
        return exploreLocationName(folders.front(), home, volumes);
    }
    if (folders.empty()) {
        return localized("No folders", "Where an Explore scan looked");
    }
    return localizedPlural("%lld folder", "%lld folders", static_cast<std::int64_t>(folders.size()),
                           "Where an Explore scan looked");
}

std::string placesAndFilesCheckedText(const std::string& places, std::int64_t filesChecked)
{
    return localizedPlural("%2$@ · %1$lld file checked", "%2$@ · %1$lld files checked",
                           filesChecked,
                           "After a scan: where it looked, then how many files it checked",
                           {places});
}

std::string selectionSummaryText(std::int64_t count, std::int64_t bytes)
{
    if (count == 0) {
        return localized("Nothing selected", "Selection bar: nothing ticked");
    }
    return localized("%lld selected · %@",
                     "Selection bar: how many items are ticked, then their total size",
                     {count, ByteFormat::string(bytes)});
}

std::string onDiskSizeText(std::int64_t allocatedBytes, std::int64_t logicalBytes)
{
    const std::string allocated = ByteFormat::string(allocatedBytes);
    const std::string logical = ByteFormat::string(logicalBytes);
    if (allocated == logical) {
        return localized("%@ on disk", "Explore details: size", {allocated});
    }
    return localized("%@ on disk · Finder lists it as %@", "Explore details: size",
                     {allocated, logical});
}

std::string identicalCopiesText(std::int64_t otherCopies, std::int64_t setNumber)
{
    return localized("Identical to the %lld other copies in set %lld", "Duplicates details",
                     {otherCopies, setNumber});
}

std::string largestFileRiskText(DuplicateLocationRisk risk,
                                std::optional<ManagedPlace::Owner> owner)
{
    if (risk == DuplicateLocationRisk::managedPlace && owner) {
        return ManagedPlaces::removalGuidance(*owner);
    }
    switch (risk) {
    case DuplicateLocationRisk::protected_:
    case DuplicateLocationRisk::otherDrive:
    case DuplicateLocationRisk::unsupportedDrive:
    case DuplicateLocationRisk::inTrash:
        return explanation(risk);
    default:
        return localized("Korvane doesn't remove files from here.", "Largest Files details") +
               " " + explanation(risk);
    }
}

std::string duplicateRiskText(DuplicateLocationRisk risk, std::optional<ManagedPlace::Owner> owner)
{
    if (risk == DuplicateLocationRisk::managedPlace && owner) {
        return ManagedPlaces::removalGuidance(*owner);
    }
    return explanation(risk);
}

std::string riskTickHelpText(DuplicateLocationRisk risk, std::optional<ManagedPlace::Owner> owner)
{
    if (risk == DuplicateLocationRisk::managedPlace && owner) {
        return ManagedPlaces::refusalReason(*owner);
    }
    return explanation(risk);
}

std::string trashItemCountText(std::int64_t count, bool someUnreadable, bool sizesComplete)
{
    if (!someUnreadable) {
        return sizesComplete
                   ? localizedPlural("%lld item in the Trash", "%lld items in the Trash", count,
                                     "Trash page")
                   : localizedPlural("%lld item in the Trash · some sizes couldn't be read",
                                     "%lld items in the Trash · some sizes couldn't be read",
                                     count, "Trash page");
    }
    if (count == 0) {
        return localized("Some Trash folders couldn't be read", "Trash page");
    }
    return sizesComplete
               ? localizedPlural("At least %lld item in the Trash",
                                 "At least %lld items in the Trash", count, "Trash page")
               : localizedPlural("At least %lld item in the Trash · some sizes couldn't be read",
                                 "At least %lld items in the Trash · some sizes couldn't be read",
                                 count, "Trash page");
}

TrashAccessNote trashPartialAccessNote(bool fullDiskAccessGranted)
{
    if (fullDiskAccessGranted) {
        return {localized("Open the Trash in Finder to see what's in them.", "Trash page"), false};
    }
    return {localized("Give Korvane Full Disk Access to measure your whole Trash, then refresh.",
                      "Trash page"),
            true};
}

std::string trashItemPresenceText(TrashItemPresence presence, bool accessDenied)
{
    switch (presence) {
    case TrashItemPresence::present:
        return localized("In the Trash", "Where an item Korvane moved is now");
    case TrashItemPresence::gone:
        return localized("No longer in the Trash", "Where an item Korvane moved is now");
    case TrashItemPresence::unknown:
        break;
    }
    return accessDenied ? localized("Can't check without Full Disk Access",
                                    "Whether an item Korvane moved is still in the Trash")
                        : localized("Can't check whether it's still there",
                                    "Whether an item Korvane moved is still in the Trash");
}

std::string exploreScopeNote()
{
    static const std::string text =
        localized("Explore looks through every file in the folders you choose. Scan Now checks "
                  "known places like caches and developer files.",
                  "Explore start page");
    return text;
}

std::string largestFilesReviewNote()
{
    return localized("Nothing changes until you tick files and review them.", "Explore start page");
}

std::string duplicatesReviewNote()
{
    return localized("Nothing changes until you tick copies and review them.",
                     "Explore start page");
}

std::string applicationsReviewNote()
{
    return localized("Nothing changes until you choose an app and review its uninstall.",
                     "Explore start page");
}

std::string cloneSpaceNote()
{
    return localized("May free less space: this file may share its space on disk with a copy of "
                     "it (an APFS clone), so removing it can free less than its size.",
                     "Explore details");
}

} // namespace korvane::app
