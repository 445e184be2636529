#pragma once

// A clean-up journal that stands in front of another and lets a test act
// (stop the process, say) right before each item is recorded.

#include "cleanup/CleanupJournal.h"

#include <functional>
#include <memory>

namespace korvane::testing {

class StoppingJournal final : public CleanupJournal {
public:
    StoppingJournal(std::shared_ptr<CleanupJournal> inner,
                    std::function<void(const JournalEntry&)> beforeItem)
        : m_inner(std::move(inner))
        , m_beforeItem(std::move(beforeItem))
    {
    }
    std::expected<void, CleanupJournalError> begin(const CleanupReceipt& pending) override
    {
        return m_inner->begin(pending);
    }
    std::expected<void, CleanupJournalError>
    recordItems(const Uuid& id, std::span<const JournalEntry> entries) override
    {
        for (const JournalEntry& entry : entries) {
            m_beforeItem(entry);
        }
        return m_inner->recordItems(id, entries);
    }
    std::expected<void, CleanupJournalError> finish(const CleanupReceipt& receipt) override
    {
        return m_inner->finish(receipt);
    }

private:
    std::shared_ptr<CleanupJournal> m_inner;
    std::function<void(const JournalEntry&)> m_beforeItem;
};

} // namespace korvane::testing
