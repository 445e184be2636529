#pragma once

// The types the clean-up, Trash, pins, records and actions half of AppModel
// declares its members with.

#include "guides/RecoveryGuide.h"
#include "intelligence/AICleanupBlocker.h"
#include "model/CleanupFlow.h"
#include "model/RecentTrashEntry.h"
#include "model/StorageAlerts.h"
#include "model/TrashLine.h"
#include "model/TrashOutcomeMemory.h"
#include "model/TrashRunOutcome.h"
#include "recipes/ClassificationRule.h"
#include "records/CleanupReceipt.h"
#include "records/FolderSizes.h"
#include "records/OperationRecord.h"
#include "records/ReceiptPath.h"
#include "removal/TrashedItemDeleter.h"
#include "store/DatabaseError.h"
#include "system/PrivilegedHelperAvailability.h"
#include "system/SystemSettingsLink.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace korvane::app {

// A write to the history, run on a worker.
using HistoryWrite = std::function<std::expected<void, DatabaseError>()>;
// The write of a record's later state, run on a worker by the job that
// reaches that state, so that the record is true however the job's caller
// ends.
using ReceiptWriter = std::function<std::expected<void, DatabaseError>(const CleanupReceipt&)>;
using OperationWriter = std::function<std::expected<void, DatabaseError>(const OperationRecord&)>;

// What deleting items from the Trash freed and what it could not do.
struct TrashDeletionAnswer {
    std::int64_t deletedBytes = 0;
    std::vector<std::string> problems; // items still in the Trash
    std::vector<std::string> gone;     // items that had already left it
    bool deletedBytesEstimated = false;

    bool operator==(const TrashDeletionAnswer&) const = default;
};

// A folder that may not be kept an eye on.
struct FolderNotInHome {
    std::string description() const;
    bool operator==(const FolderNotInHome&) const = default;
};

} // namespace korvane::app
