#include "cleanup/ReceiptStoreJournal.h"

#include <stdexcept>

namespace korvane {

ReceiptStoreJournal::ReceiptStoreJournal(std::shared_ptr<ReceiptStore> store)
    : m_store(std::move(store))
{
    if (!m_store) {
        throw std::invalid_argument("ReceiptStoreJournal needs a receipt store");
    }
}

std::expected<void, CleanupJournalError> ReceiptStoreJournal::record(const CleanupReceipt& receipt)
{
    auto saved = m_store->saveReceipt(receipt);
    if (!saved) {
        return std::unexpected(CleanupJournalError{saved.error().description()});
    }
    return {};
}

} // namespace korvane
