#pragma once

#include "support/EnumText.h"
#include "vocabulary/DisplayGroup.h"
#include "vocabulary/EventGroup.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// What kind of storage a recipe measures.
enum class StorageCategory {
    appleIntelligence,
    systemManaged,
    softwareUpdates,
    developer,
    containersAndVMs,
    packageCaches,
    applicationCaches,
    applicationData,
    logs,
    browserCaches,
    creativeCaches,
    deviceBackups,
    mailAndMessages,
    mediaDownloads,
    cloudStorage,
    orphanedData,
    temporaryFiles,
    userFiles,
    unclassified
};

template <> struct EnumRawValues<StorageCategory> {
    static constexpr std::array<std::string_view, 19> values{
        "appleIntelligence", "systemManaged",    "softwareUpdates",
        "developer",         "containersAndVMs", "packageCaches",
        "applicationCaches", "applicationData",  "logs",
        "browserCaches",     "creativeCaches",   "deviceBackups",
        "mailAndMessages",   "mediaDownloads",   "cloudStorage",
        "orphanedData",      "temporaryFiles",   "userFiles",
        "unclassified"};
};

// The category's name as the screens show it ("Downloads" for userFiles).
std::string title(StorageCategory category);
// The name of the symbol image that stands for the category.
std::string_view symbolName(StorageCategory category);
// The home page and chart group the category belongs to.
DisplayGroup displayGroup(StorageCategory category);
// The What Changed group the category belongs to. Same grouping as displayGroup,
// except that containersAndVMs joins developerData.
EventGroup eventGroup(StorageCategory category);
// The display groups of the categories that fall in `group`, in display-group
// declaration order: developerData spans developer and virtualMachines, every
// other event group has exactly one.
std::vector<DisplayGroup> displayGroups(EventGroup group);
// True for the thirteen categories in the groups appleIntelligence, developer,
// virtualMachines and systemData: the categories the System Data estimate adds up.
bool countsAsSystemData(StorageCategory category);
// Whether the storage screens show the category's bytes in a group of their
// own rather than in System Data: every category whose display group is
// neither systemData nor unclassified. The one rule Home, the storage map,
// System Data's total and the history's charts divide recipes by
// (StorageBreakdown).
bool isShownApartFromSystemData(StorageCategory category);

} // namespace korvane
