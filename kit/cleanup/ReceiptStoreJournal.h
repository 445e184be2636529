#pragma once

#include "cleanup/CleanupJournal.h"
#include "store/ReceiptStore.h"

#include <memory>

namespace korvane {

// The clean-up journal kept in the history's receipts table: each record
// saves the receipt (replacing the one with its id).
class ReceiptStoreJournal final : public CleanupJournal {
public:
    // `store` must not be null (std::invalid_argument).
    explicit ReceiptStoreJournal(std::shared_ptr<ReceiptStore> store);

    std::expected<void, CleanupJournalError> record(const CleanupReceipt& receipt) override;

private:
    std::shared_ptr<ReceiptStore> m_store;
};

} // namespace korvane
