#pragma once

// How the trends pages word one storage event: its title in lists, its symbol,
// the outcome sentence of its clean-up record, and how sure the application is
// about it. Main thread or any thread; reads only its arguments.

#include "records/CleanupReceipt.h"
#include "records/OperationRecord.h"
#include "records/StorageEvent.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::app::EventWording {

// The event's title as lists show it.
std::string displayTitle(const StorageEvent& event);

// The symbol name of the event: "gamecontroller" for a game's event, "trash"
// for a clean-up that moved items to the Trash, else the kind's symbol.
std::string symbolName(const StorageEvent& event, const std::vector<CleanupReceipt>& receipts,
                       const std::vector<OperationRecord>& operations);

// The outcome sentence of the event's related receipt, else of its related
// operation record; none when neither is found (or the record moved nothing).
std::optional<std::string> outcomeText(const StorageEvent& event,
                                       const std::vector<CleanupReceipt>& receipts,
                                       const std::vector<OperationRecord>& operations);

// With a related receipt, the outcome sentence; otherwise the event's detail.
std::optional<std::string> detailText(const StorageEvent& event,
                                      const std::vector<CleanupReceipt>& receipts,
                                      const std::vector<OperationRecord>& operations);

// "Measured", "Likely", "Measured, cause unknown", "Estimate", "Cause unknown"
// or "Korvane's own record".
std::string certaintyLabel(const StorageEvent& event);

// The routine System Data changes: swap and sleep files, local snapshots and
// the search index, which resize themselves.
bool isRoutineSystemDataChange(const StorageEvent& event);

} // namespace korvane::app::EventWording
