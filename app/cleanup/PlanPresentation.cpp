/*
 * Sorts plan items into the sections of the Clean Up page and words the sentences shown for them.
 * PlanPresentation::make builds the rows and totals in one pass, and the text functions then read
 * those rows, groups or items without changing them. The functions keep no state between calls:
 * beyond their arguments, the wording depends on the current locale and the translations. The
 * "New" tags are the one thing that runs over several calls: updateShown returns the ids and the
 * text to store, the caller hands both back on the next pass, and make turns the ids into tags on
 * ready rows.
 */
#include "cleanup/PlanPresentation.h"

#include "records/DeviceBackupChoice.h"
#include "safety/ManagedPlaces.h"
#include "support/CapitalizedText.h"
#include "support/CheckedNumber.h"
#include "support/DateText.h"
#include "support/Json.h"
#include "support/ListText.h"
#include "support/Localized.h"
#include "support/NaturalOrder.h"
#include "text/ByteFormat.h"

#include <algorithm>

namespace korvane::app {

namespace {

std::string joinedList(std::span<const std::string> names)
{
    return ListText::conjunction(names, TextLocale::current());
}

// The same three categories form the developer group in groupOf. A category added to one place and
// not the other would be held back without landing under the developer heading, or the reverse.
bool isDeveloperCategory(StorageCategory category)
{
    return category == StorageCategory::developer ||
           category == StorageCategory::containersAndVMs ||
           category == StorageCategory::packageCaches;
}

// One true condition is enough, so a safe and recommended item still needs a closer look when its
// mechanism is not the Trash. What passes here is therefore a recommended Trash action that may
// run automatically, and the wording of readyNote relies on that: it promises a move to the Trash
// for the whole ready section.
bool needsCloserLook(const PlanItem& item)
{
    const SafetyLevel level = item.finding.safety.level;
    return item.kind == PlanItem::Kind::guided || !item.isRecommended ||
           item.action.isPermanent() || item.hasOrphanAssessment() ||
           (level != SafetyLevel::safe && level != SafetyLevel::recoverable) ||
           isDeveloperCategory(item.finding.category) ||
           item.action.mechanism != CleanupMechanism::trash ||
           !item.action.safety.automaticCleanupAllowed;
}

// The guided test comes before the category, so a guide about developer data lands under guides
// and not under developer. Categories without a case of their own, such as logs, fall to app data,
// which means that a new category shows up there until it gets a case.
PlanPresentation::MoreOptionsGroup groupOf(const PlanItem& item)
{
    using Group = PlanPresentation::MoreOptionsGroup;
    if (item.kind == PlanItem::Kind::guided)
        return Group::guides;
    switch (item.finding.rule.category) {
    case StorageCategory::developer:
    case StorageCategory::containersAndVMs:
    case StorageCategory::packageCaches:
        return Group::developer;
    case StorageCategory::deviceBackups:
    case StorageCategory::mailAndMessages:
    case StorageCategory::mediaDownloads:
    case StorageCategory::cloudStorage:
    case StorageCategory::userFiles:
        return Group::personal;
    default:
        return Group::appData;
    }
}

// This array sets the order of the groups on the page. make copies groups by walking it, so a kind
// left out here would lose its rows from the page while the selected ones among them still counted
// in the totals.
constexpr PlanPresentation::MoreOptionsGroup allGroups[] = {
    PlanPresentation::MoreOptionsGroup::appData, PlanPresentation::MoreOptionsGroup::developer,
    PlanPresentation::MoreOptionsGroup::personal, PlanPresentation::MoreOptionsGroup::guides};

// These names are lower case because they are joined into a list inside a sentence;
// moreOptionsSubtitle capitalizes the first letter of the finished list. The headings come from
// title, so a new group needs a text in both functions.
std::string sentenceName(PlanPresentation::MoreOptionsGroup group)
{
    using Group = PlanPresentation::MoreOptionsGroup;
    switch (group) {
    case Group::appData:
        return localized("app data", "Clean Up: a group of items inside a sentence");
    case Group::developer:
        return localized("developer files", "Clean Up: a group of items inside a sentence");
    case Group::personal:
        return localized("personal files", "Clean Up: a group of items inside a sentence");
    case Group::guides:
        return localized("guides", "Clean Up: a group of items inside a sentence");
    }
    return {};
}

// A backup without a recorded backup date falls back to the modification date, and the result is
// empty when both are absent. backupOrder handles that empty case.
std::optional<Date> backupDate(const FindingItem& item)
{
    if (item.deviceBackup && item.deviceBackup->lastBackupDate)
        return item.deviceBackup->lastBackupDate;
    return item.modified;
}

} // namespace

PlanPresentation
PlanPresentation::make(std::span<const PlanItem> items, const std::set<std::string>& selection,
                       const std::map<std::string, std::vector<std::string>>& openApps,
                       const std::set<std::string>& newItemIDs, bool hasExcluded)
{
    PlanPresentation page;
    page.hasExcluded = hasExcluded;
    // Groups are collected by kind first because items arrive in display order with the kinds
    // mixed. Within a group the rows keep that display order.
    std::map<MoreOptionsGroup, std::vector<Row>> groups;
    for (const PlanItem& item : items) {
        Row row;
        row.item = item;
        row.isSelected = selection.contains(item.action.id);
        const auto apps = openApps.find(item.action.id);
        // The blocking names are filled in before the section is chosen, so a row that ends up in
        // More options also carries them and its detail text can say that the app is open.
        if (apps != openApps.end()) {
            row.blockingApp = joinedList(apps->second);
            row.blockingAppCount = static_cast<std::int64_t>(apps->second.size());
        }
        // Counting happens before the sections are split, so selected rows of all three sections
        // are in the totals. The bytes are the action's estimate, which can differ from what
        // displayBytes shows for a row whose items are still to be chosen.
        if (row.isSelected) {
            ++page.selectedCount;
            page.selectedBytes = saturatingAdd(page.selectedBytes, item.action.estimatedBytes);
        }
        // The closer look is tested before the open apps: an item that needs both goes to More
        // options, not to the close-app-first section.
        if (needsCloserLook(item)) {
            groups[groupOf(item)].push_back(std::move(row));
        } else if (apps != openApps.end()) {
            page.closeAppFirst.push_back(std::move(row));
        } else {
            // The tag must be set before the row is moved into the list. Rows in the other two
            // sections keep the default of false, even when their id is in newItemIDs.
            row.isNew = row.isSelected && newItemIDs.contains(item.action.id);
            page.ready.push_back(std::move(row));
        }
    }
    for (MoreOptionsGroup kind : allGroups) {
        // A kind without rows gets no group, so the page has no empty headings and moreOptions is
        // empty exactly when no item needs a closer look.
        if (auto found = groups.find(kind); found != groups.end())
            page.moreOptions.push_back(Group{kind, std::move(found->second)});
    }
    return page;
}

std::set<std::string> PlanPresentation::ids(std::span<const Row> rows)
{
    std::set<std::string> result;
    for (const Row& row : rows)
        result.insert(row.id());
    return result;
}

std::set<std::string> PlanPresentation::ids(std::span<const Row> rows, std::span<const Row> more)
{
    std::set<std::string> result = ids(rows);
    // Merging into a set keeps one copy of an id that occurs in both row lists.
    result.merge(ids(more));
    return result;
}

bool PlanPresentation::allSelected(std::span<const Row> rows)
{
    // The emptiness test is needed because all_of is true for an empty range. Without it, a page
    // with no ready rows would offer "Select None".
    return !rows.empty() && std::ranges::all_of(rows, &Row::isSelected);
}

std::optional<std::string> PlanPresentation::encodeShown(const std::set<std::string>& ids)
{
    Json array = Json::array();
    for (const std::string& id : ids) // a std::set is already in ascending byte order
        array.push_back(id);
    try {
        return array.dump();
    } catch (const Json::exception&) { // an id that is not valid UTF-8
        // dump throws on text that is not valid UTF-8. Returning none makes the whole set
        // unstorable instead of leaving out the one bad id, and in updateShown it tells the caller
        // to remove the stored value.
        return std::nullopt;
    }
}

std::optional<std::set<std::string>>
PlanPresentation::decodeShown(const std::optional<std::string>& data)
{
    if (!data)
        return std::nullopt;
    const auto json = parseJsonText(*data);
    if (!json || !json->is_array())
        return std::nullopt;
    std::set<std::string> ids;
    for (const Json& element : *json) {
        // One element that is not a text rejects the whole array. Keeping the rest would make the
        // ids that were lost look new on the next pass.
        if (!element.is_string())
            return std::nullopt;
        ids.insert(element.get<std::string>());
    }
    return ids;
}

// With stored ["a"], current {a, b} and newItemIDs {c}, b is added because it was not seen, c is
// dropped because it is no longer recommended, and the result is {b} with ["a","b"] to store. On
// the next pass b counts as seen, but it keeps its tag as long as the caller passes it back in
// newItemIDs and it stays recommended.
PlanPresentation::ShownUpdate
PlanPresentation::updateShown(const std::set<std::string>& current,
                              const std::optional<std::string>& stored,
                              std::set<std::string> newItemIDs)
{
    // Without a readable stored set there is nothing to compare with, so no id becomes new;
    // otherwise the first showing would tag the whole list. A stored empty array is different: it
    // was readable, so all current ids become new.
    if (const auto seen = decodeShown(stored)) {
        for (const std::string& id : current) {
            if (!seen->contains(id))
                newItemIDs.insert(id);
        }
    }
    // This runs even when nothing was stored, so tags passed in by the caller are still pruned to
    // the current recommendations.
    std::erase_if(newItemIDs, [&](const std::string& id) { return !current.contains(id); });
    return ShownUpdate{std::move(newItemIDs), encodeShown(current)};
}

// --- texts of the page ---

PlanPresentation::PageState PlanPresentation::pageState(bool hasLatestScan, bool isScanning,
                                                        bool planIsEmpty)
{
    // isScanning matters just while there is no result yet. Once a scan has finished, a later scan
    // leaves the list or the nothing-planned page in place instead of replacing it with the
    // scanning page.
    if (!hasLatestScan)
        return isScanning ? PageState::scanning : PageState::notScanned;
    return planIsEmpty ? PageState::nothingPlanned : PageState::list;
}

std::optional<PlanPresentation::EmptyPage> PlanPresentation::emptyPage(PageState state)
{
    switch (state) {
    case PageState::notScanned:
        return EmptyPage{
            "checklist", localized("Nothing to clean up yet", "Clean Up: before the first scan"),
            localized("Scan your Mac first. Then Korvane shows what you can remove, and what "
                      "happens if you do.",
                      "Clean Up: before the first scan")};
    case PageState::scanning:
        return EmptyPage{
            "magnifyingglass",
            localized("Scanning your computer", "Clean Up: while the scan of this run is under way"),
            localized("Korvane is measuring your storage. What you can remove shows here when "
                      "the scan ends.",
                      "Clean Up: while the scan of this run is under way")};
    case PageState::nothingPlanned:
        return EmptyPage{
            "checkmark.circle",
            localized("Nothing to clean up right now", "Clean Up: after a scan found nothing"),
            localized("Nothing large and removable was found in the folders Korvane measured. You "
                      "can review unmeasured folders in Privacy & Access.",
                      "Clean Up: after a scan found nothing")};
    // The list has no placeholder, so it leaves the switch and returns none.
    case PageState::list:
        break;
    }
    return std::nullopt;
}

std::string PlanPresentation::readyTitle()
{
    return localized("Ready to clean up", "Clean Up: heading of the items ready to clean up");
}

std::string PlanPresentation::readyNote()
{
    return localized("These are caches and leftovers Korvane can move to the Trash.",
                     "Clean Up: subtitle of the ready items");
}

// The checks follow the order of the sections on the page, so the sentence points to the first
// section below that has rows. With no ready rows but both other sections filled, it speaks of the
// open app and not of the closer look.
std::string PlanPresentation::readySubtitle() const
{
    if (!ready.empty())
        return readyNote();
    if (!closeAppFirst.empty())
        return localized("Nothing is ready right now. An open app is using the items below.",
                         "Clean Up: subtitle when only items of open apps are left");
    if (!moreOptions.empty())
        return localized("Nothing is ready right now. The options below need a closer look first.",
                         "Clean Up: subtitle when only items that need a closer look are left");
    return localized("Nothing is ready right now.", "Clean Up: subtitle when nothing is offered");
}

std::string PlanPresentation::closeAppFirstTitle()
{
    return localized("Close an app first", "Clean Up: heading of the items an open app uses");
}

std::string PlanPresentation::closeAppFirstNote()
{
    return localized("An open app is using these. Quit the app to include them.",
                     "Clean Up: subtitle of the items an open app uses");
}

std::string PlanPresentation::moreOptionsTitle()
{
    return localized("More options", "Clean Up: heading of the items that need a closer look");
}

std::string PlanPresentation::reviewButtonTitle()
{
    return localized("Review…", "Clean Up: opens the review of the selected items");
}

std::string PlanPresentation::title(MoreOptionsGroup group)
{
    switch (group) {
    case MoreOptionsGroup::appData:
        return localized("App data and caches", "Clean Up: heading of a group of items");
    case MoreOptionsGroup::developer:
        return localized("Developer files", "Clean Up: heading of a group of items");
    case MoreOptionsGroup::personal:
        return localized("Personal files", "Clean Up: heading of a group of items");
    case MoreOptionsGroup::guides:
        return localized("Guides", "Clean Up: heading of a group of items");
    }
    return {};
}

std::string PlanPresentation::moreOptionsSubtitle(std::span<const Group> groups)
{
    // The section has a text even without groups, because it then stands for what can't be
    // measured or removed.
    if (groups.empty())
        return localized("Things Korvane can't measure or remove, and why.",
                         "Clean Up: subtitle of More options without items");
    std::vector<std::string> names;
    for (const Group& group : groups)
        names.push_back(sentenceName(group.kind));
    // In English, groups of app data and personal files give "App data and personal files. Each
    // needs a closer look."
    return localized("%@. Each needs a closer look.",
                     "Clean Up: subtitle of More options; %@ lists the groups",
                     {capitalizedFirst(joinedList(names))});
}

std::optional<std::string> PlanPresentation::moreOptionsSelectionText(std::span<const Group> groups)
{
    std::int64_t count = 0;
    for (const Group& group : groups)
        count += std::ranges::count_if(group.rows, &Row::isSelected);
    if (count == 0)
        return std::nullopt;
    return localized("%lld selected", "Clean Up: how many items are selected in More options",
                     {count});
}

std::string PlanPresentation::selectionText(std::int64_t count, std::int64_t bytes)
{
    // The count alone decides; the bytes are ignored at zero. A selection whose estimate is 0
    // bytes still shows its count and size.
    if (count == 0)
        return localized("Nothing selected", "Clean Up: selection bar with nothing selected");
    return localized("%lld selected · %@", "Clean Up: selection bar; the count and the size",
                     {count, ByteFormat::estimate(bytes)});
}

std::string PlanPresentation::selectAllTitle(std::span<const Row> rows)
{
    return allSelected(rows) ? localized("Select None", "Clean Up: unticks every ready item")
                             : localized("Select All", "Clean Up: ticks every ready item");
}

// --- texts of a row ---

bool PlanPresentation::choosesItems(const PlanItem& item)
{
    return item.finding.rule.cleanup.choosesItems &&
           item.action.mechanism == CleanupMechanism::trash;
}

// With two offered items of 3 GB and 2 GB and none chosen, the row shows 5 GB, the most that could
// be freed, instead of the action's estimate. As soon as one target is chosen, the estimate takes
// over. The sum saturates, so huge sizes can't wrap to a negative number.
std::int64_t PlanPresentation::displayBytes(const Row& row)
{
    const CleanupAction& action = row.item.action;
    if (choosesItems(row.item) && action.targets.empty()) {
        std::int64_t total = 0;
        for (const FindingItem& offered : action.offeredTargets)
            total = saturatingAdd(total, offered.allocatedBytes);
        return total;
    }
    return action.estimatedBytes;
}

std::string PlanPresentation::detailText(const Row& row)
{
    // The text grows from the inside out. The consequence comes first and the owner's sentence
    // goes behind it; the backup count and then the open app are put in front. The reader thus
    // sees the open app first, and swapping the two prepending steps would change that order.
    std::string text = consequenceLine(row.item);
    // A recipe that moves what another program keeps says whose it is and
    // that it goes whole, as Largest Files and Duplicates say of its files.
    if (row.item.kind != PlanItem::Kind::guided &&
        row.item.action.mechanism == CleanupMechanism::trash) {
        if (const auto owner = ManagedPlaces::guidedRemovalOwner(row.item.finding.rule.owner.id))
            text += " " + ManagedPlaces::wholeRemovalSentence(*owner);
    }
    if (choosesItems(row.item))
        text = backupSelectionText(row.item) + " " + text;
    if (row.blockingApp)
        text = openAppSentence(*row.blockingApp, row.blockingAppCount) + " " + text;
    return text;
}

std::optional<std::string> PlanPresentation::quitButtonTitle(const Row& row)
{
    // A selected row gets no quit button even when an app blocks it, and a row without a blocking
    // app has no name to put in the title.
    if (row.isSelected || !row.blockingApp)
        return std::nullopt;
    return localized("Quit %@", "Clean Up: quits the open apps that use an item",
                     {*row.blockingApp});
}

std::string PlanPresentation::openAppSentence(const std::string& names, std::int64_t count)
{
    // The count is passed separately because the names are already joined into one text, from
    // which singular or plural can't be told.
    if (count < 2)
        return localized("%@ is open.", "Clean Up: one app that uses an item is open", {names});
    return localized("%@ are open.", "Clean Up: several apps that use an item are open", {names});
}

// The wording goes from the most limiting fact to the mildest. A Trash item that is regenerable,
// needs no download, has no orphan assessment and is not a log reaches the last return, for
// example "Moves to the Trash. Foo rebuilds it when needed." when Foo is the one affected app.
std::string PlanPresentation::consequenceLine(const PlanItem& item)
{
    const ClassificationRule& rule = item.finding.rule;
    const Reversibility reversibility = item.action.consequences.reversibility;
    // Manual reversibility is answered here together with guides, so the manual case in the switch
    // below is there for completeness and is not reached.
    if (item.kind == PlanItem::Kind::guided || reversibility == Reversibility::manual)
        return localized("Follow a guide; Korvane doesn't remove it.",
                         "Clean Up: what happens to a guided item");
    switch (reversibility) {
    case Reversibility::permanent:
        return localized("Deletes permanently. It can't be put back.",
                         "Clean Up: what happens to an item a tool deletes");
    case Reversibility::redownloadable:
        // Any of these three facts rules out the rebuild sentence, which would promise that some
        // program recreates the data. An item with an orphan assessment gets the cautious wording
        // even if its rule calls the data regenerable.
        if (rule.redownload.required || !rule.regenerable || item.hasOrphanAssessment())
            return localized("Deletes permanently. May need downloading again.",
                             "Clean Up: what happens to an item deleted for good");
        return localized("Deletes permanently.", "Clean Up: what happens to an item deleted "
                                                 "for good; who rebuilds it follows") +
               " " + rebuildSentence(item);
    // Trash items leave the switch and are worded by the checks that follow it.
    case Reversibility::movesToTrash:
    case Reversibility::manual:
        break;
    }
    if (rule.redownload.required)
        return localized("Moves to the Trash. May need downloading again.",
                         "Clean Up: what happens to an item moved to the Trash");
    // This comes before the logs check, so logs with an orphan assessment are described as
    // something to put back and don't claim that apps start new ones.
    if (!rule.regenerable || item.hasOrphanAssessment())
        return localized("Moves to the Trash, where you can put it back.",
                         "Clean Up: what happens to an item moved to the Trash");
    if (rule.category == StorageCategory::logs)
        return localized("Moves to the Trash. Apps start new logs.",
                         "Clean Up: what happens to logs moved to the Trash");
    return localized("Moves to the Trash.",
                     "Clean Up: what happens to an item moved to the Trash; who rebuilds it "
                     "follows") +
           " " + rebuildSentence(item);
}

// The affected apps of the action take precedence over the owner in the rule, which is consulted
// just when that list is empty. Singular and plural are separate texts because the verb changes.
// An owner of unknown kind gives the general "Apps", so its name is not shown.
std::string PlanPresentation::rebuildSentence(const PlanItem& item)
{
    const auto& apps = item.action.consequences.applicationsAffected;
    if (apps.size() == 1)
        return localized("%@ rebuilds it when needed.", "Clean Up: one app recreates the data",
                         {apps.front()});
    if (apps.size() > 1)
        return localized("%@ rebuild it when needed.", "Clean Up: several apps recreate the data",
                         {joinedList(apps)});
    const StorageOwner& owner = item.finding.rule.owner;
    if (owner.kind == StorageOwner::Kind::unknown)
        return localized("Apps rebuild it when needed.",
                         "Clean Up: unknown apps recreate the data");
    return localized("%@ rebuilds it when needed.", "Clean Up: one app recreates the data",
                     {owner.name});
}

std::optional<std::string> PlanPresentation::appsAffectedText(const PlanItem& item)
{
    const auto& apps = item.action.consequences.applicationsAffected;
    // An item with an orphan assessment gets no such line, even when the action lists
    // applications.
    if (apps.empty() || item.hasOrphanAssessment())
        return std::nullopt;
    return localized("Apps affected: %@", "Clean Up: the apps whose data an item is",
                     {joinedList(apps)});
}

std::string PlanPresentation::showLocationsTitle(std::int64_t count)
{
    return localizedPlural("Show location", "Show %lld locations", count,
                           "Clean Up: reveals where an item's files are");
}

std::string PlanPresentation::returnLine(const PlanItem& item)
{
    // mayReturn is tested before the category, so a device backup whose action says it won't
    // return gets the general sentence and not the one about Finder.
    if (!item.action.consequences.mayReturn)
        return localized("Not expected to return automatically",
                         "Clean Up: the data does not come back by itself");
    if (item.finding.rule.category == StorageCategory::deviceBackups)
        return localized("Finder makes a new backup the next time you back up that device",
                         "Clean Up: device backups come back with the next backup");
    return localized("May return because an app or macOS can rebuild it",
                     "Clean Up: the data may come back");
}

// --- device backups ---

std::string PlanPresentation::backupSelectionText(const PlanItem& item)
{
    const auto& action = item.action;
    // With 2 targets out of 5 offered, this reads "2 of 5 device backups ticked." The arguments
    // fill the placeholders in order, so the ticked count must come first.
    if (!action.targets.empty())
        return localized("%lld of %lld device backups ticked.",
                         "Clean Up: ticked backups of the offered ones",
                         {static_cast<std::int64_t>(action.targets.size()),
                          static_cast<std::int64_t>(action.offeredTargets.size())});
    return localized(
        "Tick the device backups to remove. Korvane never ticks the newest backup of a device "
        "for you.",
        "Clean Up: device backups with none ticked");
}

std::string PlanPresentation::backupDeviceName(const FindingItem& backup)
{
    if (backup.deviceBackup && backup.deviceBackup->deviceName)
        return *backup.deviceBackup->deviceName;
    return localized("Unknown device", "Clean Up: a backup whose device has no name");
}

std::string PlanPresentation::backupDateText(Date date)
{
    return DateText::medium(date, TextLocale::current());
}

std::string PlanPresentation::backupDetailLine(const FindingItem& backup, bool isNewest)
{
    std::vector<std::string> parts;
    const auto& info = backup.deviceBackup;
    if (info) {
        // The model name, not the device's own name: DeviceBackupInfo's
        // displayName prefers the device name, which the line above shows.
        DeviceBackupInfo model = *info;
        // The reset works on a copy, so the finding keeps its device name. With that name gone,
        // displayName has just the model left to offer, and when it gives none the part is left
        // out.
        model.deviceName.reset();
        if (const auto name = model.displayName())
            parts.push_back(*name);
    }
    if (info && info->lastBackupDate) {
        // A recorded backup date and a mere modification date get different words, since a changed
        // folder does not prove that a backup was made then. The preference is the same as in
        // backupDate, so the date shown is the one the backups are sorted by.
        parts.push_back(localized("Backed up %@", "Clean Up: when a device backup was made",
                                  {backupDateText(*info->lastBackupDate)}));
    } else if (backup.modified) {
        parts.push_back(localized("Last changed %@", "Clean Up: when a device backup last changed",
                                  {backupDateText(*backup.modified)}));
    }
    // The newest mark depends on the device identity: without a deviceID, isNewest is ignored and
    // the line says that the device can't be told, because "newest of this device" would have no
    // meaning.
    if (info && info->deviceID) {
        if (isNewest)
            parts.push_back(localized("Newest backup of this device",
                                      "Clean Up: marks the newest backup of a device"));
    } else {
        parts.push_back(localized("Korvane can't tell which device this is",
                                  "Clean Up: a backup without a device identity"));
    }
    std::string line;
    // The separator goes in front of each part but the first, so absent parts leave no stray dots.
    for (const std::string& part : parts)
        line += (line.empty() ? "" : " \u00B7 ") + part;
    return line;
}

// The line for the review has the name in any case, plus the model and the date when they are
// known. Unlike backupDetailLine, it does not fall back to the modification date, because all its
// dated texts say "backed up".
std::string PlanPresentation::backupLine(const FindingItem& backup)
{
    const std::string name = backupDeviceName(backup);
    std::optional<std::string> model;
    if (backup.deviceBackup) {
        DeviceBackupInfo info = *backup.deviceBackup;
        info.deviceName.reset();
        model = info.displayName();
    }
    std::optional<std::string> date;
    if (backup.deviceBackup && backup.deviceBackup->lastBackupDate)
        date = backupDateText(*backup.deviceBackup->lastBackupDate);
    if (model && date)
        return localized("%@ (%@), backed up %@", "Review: a ticked backup; name, model, date",
                         {name, *model, *date});
    if (model)
        return localized("%@ (%@)", "Review: a ticked backup; name and model", {name, *model});
    if (date)
        return localized("%@, backed up %@", "Review: a ticked backup; name and date",
                         {name, *date});
    return name;
}

std::string PlanPresentation::newestBackupWarning(const FindingItem& backup)
{
    // The test is for a device name, not a device identity, since the sentence needs a name to
    // show. It does not check whether the backup is the newest; the caller has to call it for such
    // a backup.
    if (backup.deviceBackup && backup.deviceBackup->deviceName)
        return localized("This is the newest backup of %@ on this Mac.",
                         "Review: a ticked backup is the newest of its device",
                         {*backup.deviceBackup->deviceName});
    return localized(
        "Korvane can't tell which device this backup is from, so it may be the only one.",
        "Review: a ticked backup without a device name");
}

// Unnamed backups share the text "Unknown device", so they sort together as if they were one
// device and are then ordered by date.
bool PlanPresentation::backupOrder(const FindingItem& first, const FindingItem& second)
{
    const std::string a = backupDeviceName(first);
    const std::string b = backupDeviceName(second);
    if (a != b) {
        const auto order = NaturalOrder(TextLocale::current()).compare(a, b);
        if (order != 0)
            return order < 0;
        // Two names can differ as text and still compare equal in natural order. Comparing the
        // bytes then keeps backups of the two names from being mixed by date.
        return a < b;
    }
    // A missing date counts as far in the past, and since later dates come first, undated backups
    // go to the end of their device.
    const double distantPast = -1e300;
    const double dateA = backupDate(first).value_or(Date{distantPast}).secondsSince1970;
    const double dateB = backupDate(second).value_or(Date{distantPast}).secondsSince1970;
    if (dateA != dateB)
        return dateA > dateB;
    // The id settles equal names and dates, so the order does not depend on how the backups
    // arrived.
    return first.id() < second.id();
}

std::vector<FindingItem> PlanPresentation::orderedBackups(const PlanItem& item)
{
    // Sorting a copy leaves the action's own list of offered targets in its order.
    std::vector<FindingItem> backups = item.action.offeredTargets;
    std::ranges::stable_sort(backups, &PlanPresentation::backupOrder);
    return backups;
}

} // namespace korvane::app
