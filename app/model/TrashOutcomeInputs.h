#pragma once

// What a Trash outcome refresh gathers from the model: the runs of records
// that moved items to the Trash in the last 30 days, the presence of each of
// their Trash paths, and the free space to show. Pure functions of the
// model's lists; the presence test and the clock come in as arguments.

#include "model/TrashLine.h"
#include "model/TrashRun.h"
#include "paths/PathContext.h"
#include "records/CleanupReceipt.h"
#include "records/OperationRecord.h"
#include "records/VolumeStats.h"
#include "operations/TrashItemPresence.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::app::TrashOutcomeInputs {

// Receipts written within this many seconds of each other form one run.
inline constexpr double runGapSeconds = 120;

// "receipt-<UUID>" when the receipt moved its items to the Trash, is dated on
// or after `cutoff` and was not seen yet (its id is then added to `seen`);
// none when none of its paths went to the Trash or was deleted from it.
std::optional<TrashRun::Record> receiptRecord(const CleanupReceipt& receipt, Date cutoff,
                                              std::set<std::string>& seen);

// "operation-<UUID>" for a Trash removal (never a Trash deletion or a
// permanent removal) dated (completion, else request) on or after `cutoff`
// and not seen yet; none without an item in, or gone from, the Trash.
std::optional<TrashRun::Record> operationRecord(const OperationRecord& record, Date cutoff,
                                                std::set<std::string>& seen);

// The receipt runs (grouped by runGapSeconds), then one run per operation
// record, over the 30 days before `now`.
std::vector<TrashRun> runs(const std::vector<CleanupReceipt>& receipts,
                           const std::vector<OperationRecord>& operations, Date now);

// Each distinct Trash path of an item not recorded gone, asked once: a "~"
// path is expanded against `context` first; the answer is kept under the
// path as recorded.
std::map<std::string, TrashItemPresence>
presence(const std::vector<TrashRun>& runs, const PathContext& context,
         const std::function<TrashItemPresence(const std::string& path)>& presenceOf);

// The free space beside the line: a fresh reading (no last-check date), else
// the stored reading with its time, else the latest scan's or newest
// snapshot's volume with its date; none without any.
struct StoredVolume {
    VolumeStats stats;
    Date readAt;
};
std::optional<FreeSpaceReading> freeSpace(const std::optional<VolumeStats>& fresh,
                                          const std::optional<StoredVolume>& stored,
                                          const std::optional<StoredVolume>& scanOrSnapshot);

} // namespace korvane::app::TrashOutcomeInputs
