#pragma once

// The receipts of executed clean-ups.
//
// Every call is synchronous: it runs on the store's own thread, after the calls
// queued before it, and returns its result to the caller, who waits meanwhile
// (call from a worker thread, never the user interface's). Any thread may call
// at any time. Failures are DatabaseError values; rows that do not decode are
// left out of reads and handed back in StoreRead::unreadable.

#include "records/CleanupReceipt.h"
#include "records/Uuid.h"
#include "store/DatabaseError.h"
#include "store/UnreadableRecord.h"

#include <expected>
#include <vector>

namespace korvane {

class ReceiptStore {
public:
    virtual ~ReceiptStore() = default;

    // Creates or replaces (by id) the receipt; committed when it returns.
    virtual std::expected<void, DatabaseError> saveReceipt(const CleanupReceipt& receipt) = 0;
    // Replaces the stored receipt of the same id, only when there is one:
    // false (nothing written) for a receipt that was deleted or never saved.
    // The later states of a record (verified, put back, its items deleted)
    // go through here, so none of them brings back a deleted record.
    virtual std::expected<bool, DatabaseError> updateReceipt(const CleanupReceipt& receipt) = 0;
    // Newest date first.
    virtual std::expected<StoreRead<std::vector<CleanupReceipt>>, DatabaseError> receipts() = 0;
    // Deleting an id that is not stored succeeds.
    virtual std::expected<void, DatabaseError> deleteReceipt(const Uuid& id) = 0;
    virtual std::expected<void, DatabaseError> deleteAllReceipts() = 0;
};

} // namespace korvane
