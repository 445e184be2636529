#pragma once

// A clean-up journal that stands in front of another and lets a test act
// (stop the process, say) right before each item is recorded, and, when
// asked, right after each write of items.

#include "cleanup/CleanupJournal.h"

#include <functional>
#include <memory>

namespace korvane::testing {

class StoppingJournal final : public CleanupJournal {
public:
    StoppingJournal(std::shared_ptr<CleanupJournal> inner,
                    std::function<void(const JournalEntry&)> beforeItem,
                    std::function<void(std::span<const JournalEntry>)> afterItems = {})
        : m_inner(std::move(inner))
        , m_beforeItem(std::move(beforeItem))
        , m_afterItems(std::move(afterItems))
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
        auto recorded = m_inner->recordItems(id, entries);
        if (m_afterItems) {
            m_afterItems(entries);
        }
        return recorded;
    }
    std::expected<void, CleanupJournalError> finish(const CleanupReceipt& receipt) override
    {
        return m_inner->finish(receipt);
    }

private:
    std::shared_ptr<CleanupJournal> m_inner;
    std::function<void(const JournalEntry&)> m_beforeItem;
    std::function<void(std::span<const JournalEntry>)> m_afterItems;
};

} // namespace korvane::testing
