#pragma once

// Where the executor records a clean-up while it runs, so that a run that
// dies part way leaves a receipt of what it moved.
//
// Before the first item of an action is touched the executor records the
// receipt as pending (every path failed, with a warning that the clean-up did
// not finish); after each item it records it again with that item's outcome,
// and at the end the finished receipt. All records of one action carry the
// receipt's id, so each replaces the one before. ReceiptStoreJournal records
// into the history's receipts.

#include "records/CleanupReceipt.h"

#include <expected>
#include <string>

namespace korvane {

struct CleanupJournalError {
    std::string reason; // localised

    std::string description() const { return reason; }

    bool operator==(const CleanupJournalError&) const = default;
};

class CleanupJournal {
public:
    virtual ~CleanupJournal() = default;

    // Stores `receipt`, replacing the one with its id; returns once it is
    // durable. Called on the executing thread.
    virtual std::expected<void, CleanupJournalError> record(const CleanupReceipt& receipt) = 0;
};

} // namespace korvane
