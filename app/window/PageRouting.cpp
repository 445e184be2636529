/*
 * Maps what is selected, and each route pushed on top of it, to a plain description of the page to
 * show. Neither function builds a widget or keeps state, so the results can be compared to tell
 * whether a page has to change. detailPage gives the root page and routeDestination the pages
 * above it.
 */
#include "window/PageRouting.h"

#include "support/EnumText.h"
#include "support/Localized.h"
#include "timeline/SystemDataBreakdown.h"
#include "vocabulary/DisplayGroup.h"

namespace korvane::app {

DetailPage detailPage(SidebarItem section, bool isLoaded,
                      const std::optional<std::string>& selectedDriveID,
                      const std::string& sectionTitle, bool hasSnapshot)
{
    // The one page let through before loading ends is Home with a snapshot and no drive selected.
    // With a drive selected the placeholder stays, even if the section is Home and a snapshot
    // exists.
    if (!isLoaded && !(hasSnapshot && section == SidebarItem::today && !selectedDriveID))
        return {DetailPageKind::loading, {}, sectionTitle};
    // A selected drive wins over the section, so the section is looked at only without one.
    if (selectedDriveID)
        return {DetailPageKind::drive, *selectedDriveID, sectionTitle};
    switch (section) {
    case SidebarItem::today:
        return {DetailPageKind::today, {}, sectionTitle};
    case SidebarItem::explore:
        return {DetailPageKind::storageTools, {}, sectionTitle};
    case SidebarItem::timeline:
        return {DetailPageKind::activity, {}, sectionTitle};
    case SidebarItem::plan:
        return {DetailPageKind::cleanupPlan, {}, sectionTitle};
    case SidebarItem::appleIntelligence:
        return {DetailPageKind::appleIntelligence, {}, sectionTitle};
    case SidebarItem::receipts:
        return {DetailPageKind::receipts, {}, sectionTitle};
    case SidebarItem::trust:
        return {DetailPageKind::trustPrivacy, {}, sectionTitle};
    }
    // Reached only by a value that is none of the enumerators.
    return {DetailPageKind::today, {}, sectionTitle};
}

DetailPage routeDestination(const AppRoute& route)
{
    using K = AppRoute::Kind;
    switch (route.kind) {
    case K::finding:
        // Without a title here, the caller has to take the page's own.
        return {DetailPageKind::findingDetail, route.id, std::nullopt};
    case K::owner:
        return {DetailPageKind::ownerDetail, route.id, std::nullopt};
    case K::guide:
        return {DetailPageKind::guide, route.id, std::nullopt};
    case K::storageGroup:
        // This group has its own page kind, which needs no id; other groups pass theirs on.
        if (route.id == "systemData")
            return {DetailPageKind::systemData, {}, title(DisplayGroup::systemData)};
        return {DetailPageKind::storageGroup, route.id, std::nullopt};
    case K::systemDataPart:
        // The part's title; "System Data" for an id that names no part.
        if (const auto part = enumFromRawValue<SystemDataBreakdown::PartID>(route.id))
            return {DetailPageKind::systemDataPart, route.id, title(*part)};
        // The unknown id is still handed to the page; only the title falls back.
        return {DetailPageKind::systemDataPart, route.id, title(DisplayGroup::systemData)};
    case K::game:
        return {DetailPageKind::game, route.id, std::nullopt};
    case K::storageTools:
        return {DetailPageKind::storageTools,
                {},
                localized("Explore", "Title of the storage tools opened from another page")};
    case K::appleIntelligence:
        return {
            DetailPageKind::appleIntelligence, {}, localized("Apple Intelligence", "Page title")};
    case K::privacyAccess:
        return {DetailPageKind::trustPrivacy, {}, localized("Privacy & Access", "Page title")};
    case K::games:
        return {DetailPageKind::games, {}, localized("Games", "Title of the games page")};
    }
    // As above, only a value outside the enumerators gets here.
    return {DetailPageKind::games, {}, localized("Games", "Title of the games page")};
}

} // namespace korvane::app
