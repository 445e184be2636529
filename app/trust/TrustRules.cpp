/*
 * Turns permission states, stored-data statistics and the loaded recipes into localized strings
 * and row values, with no widgets and no state kept between calls. permissionRows gives each row a
 * starting action and then overwrites the last row's action and button title where the
 * permission's state or the desktop calls for another control, so each override has to follow its
 * own push_back directly. The other functions take their input in the order given and build their
 * lists in one pass per list or group. The view compares the returned rows and facts with those it
 * last showed, so the same values in the same language must give equal results.
 */
#include "trust/TrustRules.h"

#include "support/DateText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <tuple>
#include <utility>

namespace korvane::app {

// The counts are weighed in a fixed order: a positive limitedCount wins, partialCount matters only
// for a granted permission, and an unknown status ignores both. Granted with limitedCount 3 and
// partialCount 5 therefore speaks of 3 folders that couldn't be measured and doesn't mention the
// 5.
std::string fullDiskAccessStatusText(PermissionStatus status, std::int64_t limitedCount,
                                     std::optional<std::int64_t> partialCount)
{
    const std::string statusTitle = title(status);
    // Folders that were refused or skipped for access, with the grant or
    // without it (where file permissions alone decide, the grant is always
    // reported and refusals are what limits reading).
    const auto notMeasured = [&] {
        // The count is argument 1 and the title argument 2, although the title is printed first;
        // numbered placeholders let a translation choose its own order. With a count of 3 and the
        // title On, the text reads "On · 3 folders couldn't be measured".
        return localizedPlural("%2$@ · %1$lld folder couldn't be measured",
                               "%2$@ · %1$lld folders couldn't be measured", limitedCount,
                               "Full Disk Access status; the count of folders, then On or Off",
                               {statusTitle});
    };
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a status is added.
    switch (status) {
    case PermissionStatus::unknown:
        return localized("Not known yet · Korvane will check when it next scans",
                         "Full Disk Access status");
    case PermissionStatus::notGranted:
    case PermissionStatus::denied:
    case PermissionStatus::notRequested:
        if (limitedCount > 0)
            return notMeasured();
        return localized("%@ · standard access to caches, developer files and your own folders",
                         "Full Disk Access status; the value is On or Off", {statusTitle});
    case PermissionStatus::granted:
        if (limitedCount > 0)
            return notMeasured();
        // An empty partialCount and a count of 0 both fall through to the plain text below. The
        // first half of the test guards the dereference in the second.
        if (partialCount && *partialCount > 0)
            return localized(
                "%@ · most folders can be measured; %lld stay partly protected by macOS",
                "Full Disk Access status; the first value is On or Off",
                {statusTitle, *partialCount});
        return localized("%@ · Korvane can measure the protected folders macOS makes available",
                         "Full Disk Access status; the value is On or Off", {statusTitle});
    }
    // Reached only for a value that none of the cases names; the bare title then serves as the
    // whole status.
    return statusTitle;
}

std::vector<PermissionRowText>
permissionRows(const PermissionState& permissions, std::int64_t limitedCount,
               std::optional<std::int64_t> partialCount,
               const std::function<bool(SystemSettingsLink)>& settingsCanAct)
{
    using Action = PermissionRowText::Action;
    // Calling an empty std::function throws std::bad_function_call, so a missing callback is
    // tested first and counts as "no pane can act".
    const auto acts = [&](SystemSettingsLink link) {
        return settingsCanAct && settingsCanAct(link);
    };
    // A settings control, or none where the pane can do nothing here.
    const auto opening = [&](SystemSettingsLink link, Action action, std::string title) {
        // Both arms must have the same pair type for the conditional to compile, which is why the
        // empty title is spelled as std::string() and not as "". The title is moved only when the
        // first arm is taken.
        return acts(link) ? std::pair{action, std::move(title)}
                          : std::pair{Action::none, std::string()};
    };
    const auto info = [](const std::string& why, const std::string& revoke) {
        return localized("%@\n\nTo turn it off: %@",
                         "The value is where in System Settings to turn a permission off",
                         {why, revoke});
    };
    std::vector<PermissionRowText> rows;
    // Only granted counts as having access. Unknown, denied, notGranted and notRequested all keep
    // the set-up action that the row starts with.
    const bool fullDiskAccess = permissions.fullDiskAccess == PermissionStatus::granted;
    // The braces fill PermissionRowText by position: symbol, title, status, info, granted, action,
    // actionTitle. Reordering the struct's members means reordering the values in each push_back
    // of this function.
    rows.push_back(
        {"externaldrive", localized("Full Disk Access", "Permission"),
         fullDiskAccessStatusText(permissions.fullDiskAccess, limitedCount, partialCount),
         info(
             localized("Lets Korvane read the size of protected folders such as Apple Intelligence "
                       "models, Mail downloads, Messages attachments and device backups. Korvane "
                       "still never changes protected system locations.",
                       "Why a permission helps"),
             localized(
                 "System Settings ▸ Privacy & Security ▸ Full Disk Access, then turn off Korvane.",
                 "Where to turn a permission off")),
         fullDiskAccess, Action::setUpFullDiskAccess,
         localized("Set Up Full Disk Access…", "Button")});
    // Action and title are assigned together, so a button can't carry the label of another action.
    // rows.back() must still be the Full Disk Access row here, so this has to run before the next
    // push_back. When the pane can't act, the pair is none with an empty title and the row gets no
    // button.
    if (fullDiskAccess)
        std::tie(rows.back().action, rows.back().actionTitle) =
            opening(SystemSettingsLink::fullDiskAccess, Action::openFullDiskAccessSettings,
                    localized("Open Full Disk Access Settings", "Button"));
    // Access comes from readsDownloads() and not from comparing one status, and the same answer
    // sets both the granted flag and the choice between asking and opening settings.
    const bool downloads = permissions.readsDownloads();
    rows.push_back(
        {"arrow.down.circle", localized("Downloads folder", "Permission"),
         downloadsAccessTitle(permissions),
         info(localized(
                  "Lets routine scans find large downloads you haven't opened for 90 days. They "
                  "read sizes and dates only.",
                  "Why a permission helps"),
              localized("System Settings ▸ Privacy & Security ▸ Files & Folders ▸ Korvane.",
                        "Where to turn a permission off")),
         downloads, Action::allowDownloads, localized("Allow Downloads Access…", "Button")});
    if (downloads)
        std::tie(rows.back().action, rows.back().actionTitle) =
            opening(SystemSettingsLink::filesAndFolders, Action::openFilesAndFolders,
                    localized("Open Files & Folders Settings", "Button"));
    // Only notRequested keeps the button that asks. macOS shows its notification prompt once, so
    // after an answer, and also while the status is unknown, the settings pane is the way to
    // change it.
    const bool askNotifications = permissions.notifications == PermissionStatus::notRequested;
    rows.push_back(
        {"bell", localized("Notifications", "Permission"), title(permissions.notifications),
         info(localized("Used only for storage alerts you create and \u201cNotify Me If It Comes "
                        "Back\u201d. Korvane asks the first time you choose either.",
                        "Why a permission helps"),
              localized("System Settings ▸ Notifications ▸ Korvane.",
                        "Where to turn a permission off")),
         permissions.notifications == PermissionStatus::granted, Action::allowNotifications,
         localized("Allow Notifications…", "Button")});
    // This test comes before the one on askNotifications, so a missing service overrides the
    // status text and the control for every state, notRequested included.
    if (!permissions.notificationServiceAnswers) {
        // Neither asking nor the settings can make a notification show.
        rows.back().status = localized("No notification service on this desktop",
                                       "Notifications status when no notification service answers");
        std::tie(rows.back().action, rows.back().actionTitle) =
            std::pair{Action::none, std::string()};
    } else if (!askNotifications) {
        std::tie(rows.back().action, rows.back().actionTitle) =
            opening(SystemSettingsLink::notifications, Action::openNotificationSettings,
                    localized("Open Notification Settings", "Button"));
    }
    // The switch works in both directions, so this row's action doesn't depend on the status and
    // settingsCanAct isn't asked. A status other than granted reads as Off.
    const bool login = permissions.openAtLogin == PermissionStatus::granted;
    rows.push_back(
        {"power",
         localized("Open at login", "Permission"),
         login ? localized("On", "Open at login is on") : localized("Off", "Open at login is off"),
         info(localized("Keeps scheduled quick checks running after you restart. Off by default.",
                        "Why a permission helps"),
              localized("Turn it off here or in System Settings ▸ General ▸ Login Items.",
                        "Where to turn a permission off")),
         login,
         Action::loginSwitch,
         {}});
    return rows;
}

std::vector<FactText> localDataRows(const std::optional<LocalDataStatistics>& statistics,
                                    const PathContext& context)
{
    // An empty list, not rows of zeros, which would read as a database that was looked at and
    // found empty.
    if (!statistics)
        return {};
    const auto& data = *statistics;
    std::vector<FactText> rows;
    // The date is added only when there is an oldest snapshot. A count of 12 gives "12 since" and
    // the date, or just "12" without one.
    rows.push_back(
        {localized("Snapshots", "Local data"),
         data.oldestSnapshot
             ? localized("%lld since %@", "Number of stored snapshots and the date of the oldest",
                         {data.snapshotCount,
                          DateText::medium(*data.oldestSnapshot, TextLocale::current())})
             : std::to_string(data.snapshotCount)});
    rows.push_back({localized("Cleanup records", "Local data"), std::to_string(data.receiptCount)});
    // Each count picks its own plural form before the two are joined, so 1 and 3 give "1 alert · 3
    // watches".
    rows.push_back(
        {localized("Storage alerts and watches", "Local data"),
         localizedPlural("%lld alert", "%lld alerts", data.budgetCount,
                         "Number of storage alerts") +
             " · " +
             localizedPlural("%lld watch", "%lld watches", data.watchCount,
                             "Number of things Korvane watches for coming back after a cleanup")});
    // An unset size shows as an em dash, which keeps "not known" apart from a size of zero.
    rows.push_back({localized("Database size", "Local data"),
                    data.databaseBytes ? ByteFormat::string(*data.databaseBytes) : "\u2014"});
    rows.push_back({localized("Location", "Where Korvane's database file is"),
                    context.abbreviate(data.location)});
    return rows;
}

// The rules are walked once per tier, so groups follow the tier list in the loop and recipes
// inside a group keep their order in `rules`. A rule whose tier is not in that list appears in no
// group, so a new AccessTier has to be added there to be shown.
std::vector<LocationGroup> locationGroups(std::span<const ClassificationRule> rules)
{
    std::vector<LocationGroup> groups;
    for (const AccessTier tier : {AccessTier::standard, AccessTier::downloads, AccessTier::appData,
                                  AccessTier::fullDiskAccess}) {
        LocationGroup group{title(tier), {}};
        for (const ClassificationRule& rule : rules) {
            // A recipe is listed with the places of this system it reads; one
            // that looks only in the other system's folders reads none here.
            const std::vector<std::string> shown = rule.pathsOfThisSystem();
            if (rule.access != tier || shown.empty())
                continue;
            // The separator goes in front of each path but the first, so "a" and "b" become "a", a
            // line feed and "b" with none trailing. The parentheses are needed because + binds
            // tighter than ?:.
            std::string paths;
            for (const std::string& path : shown)
                paths += (paths.empty() ? "" : "\n") + path;
            group.recipes.push_back({rule.id, rule.title, std::move(paths)});
        }
        // A tier without recipes makes no group, so no heading stands over nothing. Moving is fine
        // here because `group` is built anew for each tier.
        if (!group.recipes.empty())
            groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<std::string> fullDiskAccessAdditions(std::span<const ClassificationRule> rules)
{
    std::vector<std::string> lines;
    for (const ClassificationRule& rule : rules) {
        // The limit counts only lines that were added, so skipped rules don't use up places. With
        // 11 matching rules the first 8 are listed and the loop passes over the rest.
        if (rule.access == AccessTier::fullDiskAccess && !rule.looksOnlyInOtherSystemsPlaces() &&
            lines.size() < 8)
            lines.push_back("\u2022 " + rule.title);
    }
    // Added after the limit was applied, so the list holds at most nine lines and has at least
    // this one even when no rule matches.
    lines.push_back(localized("\u2022 Sizes of Apple Intelligence and Siri model folders",
                              "Full Disk Access sheet"));
    return lines;
}

std::string rulesetText(const std::string& version, std::size_t recipeCount)
{
    // The cast gives the %lld placeholder the signed 64-bit number it expects, since recipeCount
    // is an unsigned size.
    return version + " · " +
           localizedPlural("%lld recipe", "%lld recipes", static_cast<std::int64_t>(recipeCount),
                           "Number of loaded recipes");
}

} // namespace korvane::app
