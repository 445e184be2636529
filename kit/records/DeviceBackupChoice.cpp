#include "records/DeviceBackupChoice.h"

#include <map>
#include <optional>
#include <vector>

namespace korvane::DeviceBackupChoice {

namespace {

std::string groupOf(const FindingItem& item)
{
    if (item.deviceBackup && item.deviceBackup->deviceID) {
        return "device:" + *item.deviceBackup->deviceID;
    }
    return "item:" + item.id();
}

std::optional<Date> dateOf(const FindingItem& item)
{
    if (item.deviceBackup && item.deviceBackup->lastBackupDate) {
        return item.deviceBackup->lastBackupDate;
    }
    return item.modified;
}

} // namespace

std::set<std::string> newestBackupKeys(std::span<const FindingItem> items)
{
    std::map<std::string, std::vector<const FindingItem*>> groups;
    for (const auto& item : items) {
        groups[groupOf(item)].push_back(&item);
    }
    std::set<std::string> keys;
    for (const auto& [group, members] : groups) {
        std::optional<Date> newest;
        for (const auto* item : members) {
            if (const auto date = dateOf(*item); date && (!newest || *date > *newest)) {
                newest = date;
            }
        }
        for (const auto* item : members) {
            const auto date = dateOf(*item);
            if (!date || !newest || *date == *newest) {
                keys.insert(item->id());
            }
        }
    }
    return keys;
}

std::set<std::string> olderBackupKeys(std::span<const FindingItem> items)
{
    const auto newest = newestBackupKeys(items);
    std::set<std::string> keys;
    for (const auto& item : items) {
        if (!newest.contains(item.id())) {
            keys.insert(item.id());
        }
    }
    return keys;
}

} // namespace korvane::DeviceBackupChoice
