#include "window/PageRouting.h"

#include "support/EnumText.h"
#include "support/Localized.h"
#include "timeline/SystemDataBreakdown.h"

namespace korvane::app {

DetailPage detailPage(SidebarItem section, bool isLoaded,
                      const std::optional<std::string>& selectedDriveID,
                      const std::string& sectionTitle, bool hasSnapshot)
{
    if (!isLoaded && !(hasSnapshot && section == SidebarItem::today && !selectedDriveID))
        return {DetailPageKind::loading, {}, sectionTitle};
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
    return {DetailPageKind::today, {}, sectionTitle};
}

DetailPage routeDestination(const AppRoute& route)
{
    using K = AppRoute::Kind;
    switch (route.kind) {
    case K::finding:
        return {DetailPageKind::findingDetail, route.id, std::nullopt};
    case K::owner:
        return {DetailPageKind::ownerDetail, route.id, std::nullopt};
    case K::guide:
        return {DetailPageKind::guide, route.id, std::nullopt};
    case K::storageGroup:
        if (route.id == "systemData")
            return {DetailPageKind::systemData, {}, std::nullopt};
        return {DetailPageKind::storageGroup, route.id, std::nullopt};
    case K::systemDataPart:
        // The part's title; "System Data" for an id that names no part.
        if (const auto part = enumFromRawValue<SystemDataBreakdown::PartID>(route.id))
            return {DetailPageKind::systemDataPart, route.id, title(*part)};
        return {DetailPageKind::systemDataPart, route.id,
                localized("System Data", "What macOS calls System Data in its storage settings")};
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
        return {DetailPageKind::games, {}, std::nullopt};
    }
    return {DetailPageKind::games, {}, std::nullopt};
}

std::string detailPageName(DetailPageKind kind)
{
    switch (kind) {
    case DetailPageKind::loading:
        return localized("Loading history…", "Shown while the stored history loads");
    case DetailPageKind::drive:
        return localized("Drive", "Placeholder page name");
    case DetailPageKind::today:
        return localized("Home", "Placeholder page name");
    case DetailPageKind::storageTools:
        return localized("Explore Storage", "Placeholder page name");
    case DetailPageKind::activity:
        return localized("Activity", "Placeholder page name");
    case DetailPageKind::cleanupPlan:
        return localized("Clean Up", "Placeholder page name");
    case DetailPageKind::appleIntelligence:
        return localized("Apple Intelligence", "Placeholder page name");
    case DetailPageKind::receipts:
        return localized("Cleanup History", "Placeholder page name");
    case DetailPageKind::trustPrivacy:
        return localized("Privacy & Access", "Placeholder page name");
    case DetailPageKind::findingDetail:
        return localized("Finding", "Placeholder page name");
    case DetailPageKind::ownerDetail:
        return localized("Storage Owner", "Placeholder page name");
    case DetailPageKind::guide:
        return localized("Recovery Guide", "Placeholder page name");
    case DetailPageKind::systemData:
        return localized("System Data", "Placeholder page name");
    case DetailPageKind::storageGroup:
        return localized("Storage Group", "Placeholder page name");
    case DetailPageKind::systemDataPart:
        return localized("System Data Part", "Placeholder page name");
    case DetailPageKind::game:
        return localized("Game", "Placeholder page name");
    case DetailPageKind::games:
        return localized("Games", "Placeholder page name");
    case DetailPageKind::trends:
        return localized("Storage Trends", "Placeholder page name");
    }
    return {};
}

} // namespace korvane::app
