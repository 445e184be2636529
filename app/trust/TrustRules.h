#pragma once

// The texts and choices of the trust and privacy page, its Full Disk Access
// sheet and its export sheet, as plain functions of the model's values.
// No widgets.

#include "paths/PathContext.h"
#include "recipes/ClassificationRule.h"
#include "records/PermissionState.h"
#include "store/LocalDataStatistics.h"
#include "system/SystemSettingsLink.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::app {

// The command that lists the last hour of the application's own log lines.
// The programs log to the system log under the identifier "Korvane"; the
// journal keeps a user's lines in that user's journal.
inline constexpr std::string_view logCommand =
    "journalctl --user -t Korvane --since \"1 hour ago\"";

// The second line of the Full Disk Access row. `limitedCount` is how many
// locations the last scan could not read for lack of access; `partialCount`
// how many it measured only in part (none without a scan or snapshot).
std::string fullDiskAccessStatusText(PermissionStatus status, std::int64_t limitedCount,
                                     std::optional<std::int64_t> partialCount);

// One row of the Permissions section.
struct PermissionRowText {
    enum class Action {
        setUpFullDiskAccess,
        openFullDiskAccessSettings,
        allowDownloads,
        openFilesAndFolders,
        allowNotifications,
        openNotificationSettings,
        loginSwitch,
        none, // nothing this desktop can do for it
    };
    std::string symbol;
    std::string title;
    std::string status; // the status text shown under the title
    std::string info;   // why, then where to turn it off
    bool granted = false;
    Action action = Action::loginSwitch;
    std::string actionTitle; // empty for the switch and for none

    bool operator==(const PermissionRowText&) const = default;
};
// The Permissions section's rows. A row offers a control only where it can
// act: `settingsCanAct` says whether opening a settings pane can change
// anything on this desktop; where it cannot, the row has no control (none).
std::vector<PermissionRowText>
permissionRows(const PermissionState& permissions, std::int64_t limitedCount,
               std::optional<std::int64_t> partialCount,
               const std::function<bool(SystemSettingsLink)>& settingsCanAct);

struct FactText {
    std::string label;
    std::string value;

    bool operator==(const FactText&) const = default;
};
// The facts of the Local data section; none without statistics.
std::vector<FactText> localDataRows(const std::optional<LocalDataStatistics>& statistics,
                                    const PathContext& context);

// The Locations section: per access tier, the recipes that name paths, with
// their templates as written.
struct LocationGroup {
    struct Recipe {
        std::string id;
        std::string title;
        std::string paths; // joined by line feeds

        bool operator==(const Recipe&) const = default;
    };
    std::string title;
    std::vector<Recipe> recipes;

    bool operator==(const LocationGroup&) const = default;
};
std::vector<LocationGroup> locationGroups(std::span<const ClassificationRule> rules);

// The "It adds" lines of the Full Disk Access sheet: "• " and the title of
// each of the first eight Full Disk Access recipes, then the fixed line.
std::vector<std::string> fullDiskAccessAdditions(std::span<const ClassificationRule> rules);

// "2025.03 · 412 recipes".
std::string rulesetText(const std::string& version, std::size_t recipeCount);

} // namespace korvane::app
