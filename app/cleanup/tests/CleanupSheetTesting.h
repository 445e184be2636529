#pragma once

// Plan items and receipts for the clean-up sheet's tests.

#include "cleanup/PlanItem.h"
#include "records/CleanupReceipt.h"

#include <QCoreApplication>
#include <string>

namespace korvane::app::cleanup_sheet_test {

inline PlanItem trashItem(const std::string& name, std::int64_t bytes, int targets = 1)
{
    PlanItem item;
    item.kind = PlanItem::Kind::automatic;
    item.finding.id = name;
    item.finding.rule.id = name;
    item.action.id = "action:" + name;
    item.action.findingID = name;
    item.action.title = "Clear " + name;
    item.action.mechanism = CleanupMechanism::trash;
    item.action.rule = item.finding.rule;
    item.action.estimatedBytes = bytes;
    item.action.consequences.expectedRecoverableBytes = bytes;
    for (int index = 0; index < targets; ++index) {
        FindingItem target;
        target.url = "/home/ann/.cache/" + name + "/" + std::to_string(index);
        target.label = std::to_string(index);
        target.allocatedBytes = bytes / targets;
        item.action.targets.push_back(target);
    }
    return item;
}

inline PlanItem simulatorItem(const std::string& name, std::int64_t bytes)
{
    PlanItem item = trashItem(name, bytes);
    item.action.mechanism = CleanupMechanism::simctlDeleteUnavailable;
    item.action.targets.front().label = "iPhone 12 simulator";
    return item;
}

// A device backup of `device` (none: a backup without its information)
// dated `day` days into 2025.
inline FindingItem deviceBackup(const std::string& folder, std::optional<std::string> device,
                                int day, std::int64_t bytes = 1'000'000)
{
    FindingItem backup;
    backup.url = "/home/ann/Backups/" + folder;
    backup.label = folder;
    backup.allocatedBytes = bytes;
    if (device)
        backup.deviceBackup = DeviceBackupInfo{device, "iPhone 15", std::nullopt,
                                               "ID-" + *device,
                                               Date{1'735'689'600.0 + day * 86'400.0}};
    return backup;
}

// The device backups item with `offered` backups, of which `ticked` go.
inline PlanItem backupsItem(std::vector<FindingItem> offered, std::vector<FindingItem> ticked)
{
    PlanItem item = trashItem("backups", 0);
    item.action.rule.cleanup.choosesItems = true;
    item.finding.rule.cleanup.choosesItems = true;
    item.action.offeredTargets = std::move(offered);
    item.action.targets = std::move(ticked);
    return item;
}

inline PlanItem guidedItem(const std::string& name, std::int64_t bytes,
                           std::optional<std::string> guide = std::nullopt)
{
    PlanItem item = trashItem(name, bytes);
    item.kind = PlanItem::Kind::guided;
    item.action.mechanism = CleanupMechanism::guided;
    item.action.rule.cleanup.guide = std::move(guide);
    return item;
}

inline ReceiptPath movedPath(const std::string& path, std::int64_t bytes)
{
    return ReceiptPath{path, "~/.local/share/Trash/files/" + path.substr(path.rfind('/') + 1),
                       bytes, ReceiptPath::Outcome::movedToTrash};
}

inline CleanupReceipt receipt(const std::string& title, CleanupMechanism mechanism,
                              CleanupReceipt::Status status, std::int64_t bytes,
                              std::vector<ReceiptPath> paths = {})
{
    CleanupReceipt value;
    value.id = Uuid::random();
    value.actionTitle = title;
    value.mechanism = mechanism;
    value.status = status;
    value.expectedRecoveryBytes = bytes;
    value.paths = std::move(paths);
    value.movedToTrash = mechanism == CleanupMechanism::trash;
    return value;
}

// Lets queued events (deferred deletions, layout requests) run.
inline void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace korvane::app::cleanup_sheet_test
