#pragma once

// Storage alerts and the violations recorded for them.
//
// Every call is synchronous: it runs on the store's own thread, after the calls
// queued before it, and returns its result to the caller, who waits meanwhile
// (call from a worker thread, never the user interface's). Any thread may call
// at any time. Failures are DatabaseError values; rows that do not decode are
// left out of reads and handed back in StoreRead::unreadable.

#include "records/BudgetRule.h"
#include "records/BudgetViolation.h"
#include "records/Uuid.h"
#include "store/DatabaseError.h"
#include "store/UnreadableRecord.h"

#include <expected>
#include <vector>

namespace korvane {

class BudgetStore {
public:
    virtual ~BudgetStore() = default;

    // Oldest createdAt first; equal dates keep the order the rows were read in.
    virtual std::expected<StoreRead<std::vector<BudgetRule>>, DatabaseError> budgets() = 0;
    // Creates or replaces (by id).
    virtual std::expected<void, DatabaseError> saveBudget(const BudgetRule& budget) = 0;
    // Deletes the alert and every violation recorded for it, in one transaction.
    virtual std::expected<void, DatabaseError> deleteBudget(const Uuid& id) = 0;
    // Newest date first.
    virtual std::expected<StoreRead<std::vector<BudgetViolation>>, DatabaseError> violations() = 0;
    // Creates or replaces (by id).
    virtual std::expected<void, DatabaseError> saveViolation(const BudgetViolation& violation) = 0;
};

} // namespace korvane
