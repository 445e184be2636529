#pragma once

#include "records/FindingItem.h"

#include <set>
#include <span>
#include <string>

namespace korvane {

// Which backup items of a finding are the newest of their device.
//
// Items are grouped by device: an item whose device backup names a device id
// belongs to "device:<id>", every other item to "item:<key>", so it stands
// alone unless another item has the same key. An item's key is its
// FindingItem::id(); its date is the backup's lastBackupDate, else its
// `modified`.
namespace DeviceBackupChoice {

// The keys of the items that are newest in their group: those dated with the
// group's latest date, and those with no date at all. In a group where no item
// has a date, every item is newest.
std::set<std::string> newestBackupKeys(std::span<const FindingItem> items);

// The keys of all items less the newest ones.
std::set<std::string> olderBackupKeys(std::span<const FindingItem> items);

} // namespace DeviceBackupChoice

} // namespace korvane
