#pragma once

// What the detail column shows: a loading placeholder until the history is
// loaded (Home comes sooner), the selected drive's page while a drive is
// selected, else the page of the selected section, under the section's
// title; and the page of every route pushed on the navigation path.

#include "model/AppRoute.h"
#include "model/Navigation.h"

#include <optional>
#include <string>

namespace korvane::app {

// Every page the detail column can show.
enum class DetailPageKind {
    loading,
    drive,
    today,
    storageTools,
    activity,
    cleanupPlan,
    appleIntelligence,
    receipts,
    trustPrivacy,
    findingDetail,
    ownerDetail,
    guide,
    systemData,
    storageGroup,
    systemDataPart,
    game,
    games,
    trends, // the trends tab of the Activity page
};

struct DetailPage {
    DetailPageKind kind = DetailPageKind::today;
    std::string id;                   // the item's identifier for pages of one item
    std::optional<std::string> title; // the navigation title set here; none: the page's own

    bool operator==(const DetailPage&) const = default;
};

// The root page for `section`. `sectionTitle` is the model's title for the
// section (it follows the Activity tab and the Explore tool); it titles the
// loading placeholder and the drive page too. While the history loads, Home
// is shown once the newest stored snapshot is there (`hasSnapshot`): it
// leads with that snapshot's figures and the rest fills in as it arrives;
// every other page, and a selected drive's, waits for the whole history.
DetailPage detailPage(SidebarItem section, bool isLoaded,
                      const std::optional<std::string>& selectedDriveID,
                      const std::string& sectionTitle, bool hasSnapshot = false);

// The page pushed for a route: "systemData" as a storage group is the System
// Data page, titled "System Data"; the storage tools are titled "Explore"
// whatever their tool.
DetailPage routeDestination(const AppRoute& route);

} // namespace korvane::app
