#pragma once

// What Korvane itself moved to the Trash in the last 30 days, from the
// operation records and the clean-up receipts, newest first.

#include "model/RecentTrashEntry.h"
#include "paths/PathContext.h"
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

// The Trash page lists the first 8 entries (later ones are neither shown nor
// counted), and of each the first 4 paths with how many more there are.
inline constexpr std::size_t shownEntryCount = 8;
inline constexpr std::size_t shownPathCount = 4;

// The entries the page lists, with every original and Trash path that
// receipts keep as "~/..." expanded against `context`, so that each names a
// place and can be looked for.
std::vector<RecentTrashEntry> shown(std::vector<RecentTrashEntry> entries,
                                    const PathContext& context);

} // namespace korvane::app::RecentTrashEntries
