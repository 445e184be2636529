/*
 * Builds plan items and findings in memory, with no file access, for tests to alter and pass on.
 * readyItem fills an item whose finding, rule and action agree with one another; backupItem starts
 * from that and swaps in device backups. Files come from target, directly or through backup.
 * Everything is returned by value, so changing one item leaves the others alone, but a changed
 * default here reaches the tests that compare sizes, texts or sections derived from it.
 */
#pragma once

// Plan items for the Clean Up page's tests: a ready-to-clean Trash cache by
// default, changed field by field by each case.

#include "cleanup/PlanItem.h"
#include "records/DeviceBackupInfo.h"
#include "records/FindingItem.h"

#include <string>

namespace korvane::app::cleanup_test {

inline FindingItem target(std::string path, std::int64_t bytes)
{
    FindingItem item;
    item.url = std::move(path);
    // Reads item.url because path has been moved from. "/b/1" gives "1"; without a slash, npos + 1
    // wraps to 0 and the whole path is the label.
    item.label = item.url.substr(item.url.rfind('/') + 1);
    item.allocatedBytes = bytes;
    item.logicalBytes = bytes;
    item.isEligible = true;
    return item;
}

// A recommended, safe Trash item of an application's caches, 1 GB, allowed
// to run automatically.
inline PlanItem readyItem(const std::string& name)
{
    PlanItem item;
    item.finding.id = name;
    item.finding.title = name;
    item.finding.rule.id = name;
    item.finding.rule.title = name;
    item.finding.rule.category = StorageCategory::applicationCaches;
    item.finding.rule.regenerable = true;
    item.finding.rule.owner.name = "Owner of " + name;
    item.finding.rule.owner.kind = StorageOwner::Kind::application;
    item.finding.rule.cleanup.mechanism = CleanupMechanism::trash;
    item.finding.category = StorageCategory::applicationCaches;
    item.finding.safety.level = SafetyLevel::safe;
    item.finding.safety.automaticCleanupAllowed = true;
    // This is the id that tests expect from PlanItem::id(): readyItem("b") gives "action:b".
    item.action.id = "action:" + name;
    item.action.findingID = name;
    item.action.title = "Remove " + name;
    // A copy, taken once the finding's rule is complete. Later changes to item.finding.rule do not
    // reach it.
    item.action.rule = item.finding.rule;
    item.action.mechanism = CleanupMechanism::trash;
    item.action.safety = item.finding.safety;
    item.action.estimatedBytes = 1'000'000'000;
    item.action.consequences.reversibility = Reversibility::movesToTrash;
    item.action.targets = {target("/home/u/.cache/" + name, 1'000'000'000)};
    item.action.offeredTargets = item.action.targets;
    item.kind = PlanItem::Kind::automatic;
    item.isRecommended = true;
    return item;
}

inline FindingItem backup(std::string path, std::optional<std::string> device,
                          std::optional<std::string> deviceID, std::optional<double> date,
                          std::int64_t bytes = 5'000'000'000)
{
    FindingItem item = target(std::move(path), bytes);
    // With no device, id or date, deviceBackup stays unset, which is how a test gets a backup of
    // an unknown device.
    if (device || deviceID || date) {
        DeviceBackupInfo info;
        info.deviceName = std::move(device);
        info.deviceID = std::move(deviceID);
        info.productName = "iPhone 15";
        if (date)
            info.lastBackupDate = Date{*date};
        item.deviceBackup = info;
    }
    return item;
}

// A device-backup item that lets the user choose which backups go.
inline PlanItem backupItem(std::vector<FindingItem> offered, std::vector<FindingItem> chosen)
{
    PlanItem item = readyItem("device-backups");
    item.finding.rule.category = StorageCategory::deviceBackups;
    item.finding.category = StorageCategory::deviceBackups;
    item.finding.rule.cleanup.choosesItems = true;
    // Renews the copy made in readyItem, which still holds the cache category.
    item.action.rule = item.finding.rule;
    item.action.offeredTargets = std::move(offered);
    item.action.targets = std::move(chosen);
    // The estimate covers the chosen backups, not the offered ones: one of two 5 GB backups gives
    // 5 GB, none gives 0.
    item.action.estimatedBytes = 0;
    for (const FindingItem& t : item.action.targets)
        item.action.estimatedBytes += t.allocatedBytes;
    return item;
}

} // namespace korvane::app::cleanup_test
