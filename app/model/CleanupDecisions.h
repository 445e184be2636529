#pragma once

// The decisions of the clean-up flow that need no model: which plan item a
// toggle selects, which running applications keep an item busy, the text when
// they do not quit, and what the done stage reports as gone to the Trash.

#include "cleanup/CleanupPlan.h"
#include "cleanup/PlanItem.h"
#include "paths/PathContext.h"
#include "records/CleanupReceipt.h"
#include "removal/TrashedItemDeleter.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::app::CleanupDecisions {

// Toggles a plan item: a selected id is deselected; an id not in the plan,
// or whose action does not let the user choose items, is selected. An item
// that lets the user choose items is selected with its stored target
// choices, or all its targets when none are stored; with no target at all it
// stays unselected and the answer is false.
bool togglePlanItem(const CleanupPlan& plan, std::set<std::string>& selection,
                    std::map<std::string, std::set<std::string>>& targetChoices,
                    const std::string& id);

// The bundle-identifier patterns of the applications that must quit: the
// recipe's quit list, then its owner's identifiers.
std::vector<std::string> quitPatterns(const PlanItem& item);
bool matchesAnyPattern(const std::string& bundleID, const std::vector<std::string>& patterns);

// The names of the running applications that must quit before an automatic
// item the finding reports in use can be cleaned, in the order of their
// sorted bundle identifiers and without repeats; the first in-use name alone
// when no running application matches; none when the item needs no quitting.
// `runningName` gives a running application's own name, or none.
std::optional<std::vector<std::string>>
appsToQuit(const PlanItem& item, const std::vector<std::string>& runningBundleIDs,
           const std::function<std::optional<std::string>(const std::string&)>& runningName);

// "<names> didn't quit. It may be waiting for you to save something. Save
// your work in <names>, then try again."
std::string didNotQuitMessage(const std::string& joinedNames);

// What the done stage reports of a run, from what now lies in the Trash.
// Each path moved to the Trash is handed to `capture` (a "~" Trash path
// expanded first; an absent place is passed as none), which measures it
// there; a path it measured takes that size in place of the scan's, and the
// totals of its receipt follow (the scan's figure may be out of date: the
// data grew or shrank before the clean-up). `inTrashBytes` sums the moved
// paths' sizes; `estimated` when one of them is still only the scan's.
// Reads the disk through `capture`, which must be safe to call from any
// thread: the captures run on up to `threads` threads side by side (each may
// walk a folder, and there may be thousands); the tally is the same on any
// number. Call it off the main thread.
struct TrashTally {
    std::vector<CleanupReceipt> receipts; // the run's, with the measured sizes
    std::int64_t inTrashBytes = 0;
    std::int64_t inTrashCount = 0;
    bool estimated = false;
    std::vector<TrashedItem> trashedItems;

    bool operator==(const TrashTally&) const = default;
};
using CaptureTrashedItem = std::function<std::optional<TrashedItem>(
    const std::optional<std::string>& trashPath, const std::string& originalPath,
    std::int64_t allocatedBytes, const Uuid& receiptID)>;
TrashTally trashTally(std::vector<CleanupReceipt> receipts, const PathContext& context,
                      const CaptureTrashedItem& capture, int threads = 1);

} // namespace korvane::app::CleanupDecisions
