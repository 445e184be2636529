#pragma once

// Where the executor records a clean-up while it runs, so that a run that
// dies part way leaves a record of everything it moved.
//
// Before the first item of an action is touched the executor begins the
// receipt as pending (every path failed, with a warning that the clean-up did
// not finish). Right before items move it records them as moving, with the
// place each takes in the Trash and its identity (write-ahead), and once they
// are settled their outcomes; items go in batches that share one write. At
// the end the finished receipt replaces all of it. An item's record costs the
// same however many items the receipt holds.
// ReceiptStoreJournal keeps receipts in the history and items in a log.

#include "helper-core/ItemIdentity.h"
#include "records/CleanupReceipt.h"
#include "records/Uuid.h"

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>

namespace korvane {

struct CleanupJournalError {
    std::string reason; // localised

    std::string description() const { return reason; }

    bool operator==(const CleanupJournalError&) const = default;
};

// One item of a receipt as it stands.
struct JournalEntry {
    std::size_t index = 0; // in the receipt's paths
    ReceiptPath path;
    std::optional<ItemIdentity> identity; // moving: the item's device and inode

    bool operator==(const JournalEntry&) const = default;
};

class CleanupJournal {
public:
    virtual ~CleanupJournal() = default;

    // Each call returns once what it records is durable, and is made on the
    // executing thread.

    // The pending receipt, before any of its items is touched.
    virtual std::expected<void, CleanupJournalError> begin(const CleanupReceipt& pending) = 0;
    // Items of the receipt `receiptID`, begun before, in one durable write.
    virtual std::expected<void, CleanupJournalError>
    recordItems(const Uuid& receiptID, std::span<const JournalEntry> entries) = 0;
    // The finished receipt, replacing the pending one and its items' records.
    virtual std::expected<void, CleanupJournalError> finish(const CleanupReceipt& receipt) = 0;
};

} // namespace korvane
