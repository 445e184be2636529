#pragma once

// What Korvane itself moved to the Trash in the last 30 days, from the
// operation records and the clean-up receipts, newest first.

#include "model/RecentTrashEntry.h"
#include "records/CleanupReceipt.h"
#include "records/OperationRecord.h"

#include <vector>

namespace korvane::app::RecentTrashEntries {

// An operation record with items in the Trash, dated (completion, else
// request) at or after now − 30 days; a receipt that moved its items to the
// Trash, still waiting or partly completed, dated likewise. The operation
// entries come first, then a stable sort by date, newest first.
std::vector<RecentTrashEntry> make(const std::vector<OperationRecord>& operations,
                                   const std::vector<CleanupReceipt>& receipts, Date now);

} // namespace korvane::app::RecentTrashEntries
