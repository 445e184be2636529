#pragma once

// Stand-ins the demo executor's checker is built with, so that nothing it
// holds can start a program or write a record.

#include "cleanup/CleanupJournal.h"
#include "platform/ToolRunning.h"

namespace korvane::internal {

// Refuses every call as a program that could not be started (EPERM).
class RefusingToolRunner final : public platform::ToolRunning {
public:
    std::expected<platform::ToolOutput, platform::ToolRunError>
    run(const platform::ToolInvocation& invocation, std::chrono::duration<double> timeout,
        std::stop_token stop = {}) const override;
};

// Accepts every record and keeps none.
class DiscardingJournal final : public CleanupJournal {
public:
    std::expected<void, CleanupJournalError> begin(const CleanupReceipt& pending) override;
    std::expected<void, CleanupJournalError>
    recordItems(const Uuid& receiptID, std::span<const JournalEntry> entries) override;
    std::expected<void, CleanupJournalError> finish(const CleanupReceipt& receipt) override;
};

} // namespace korvane::internal
