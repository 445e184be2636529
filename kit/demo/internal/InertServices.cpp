/*
 * Tool runs fail with one fixed error and journal calls report success, so a caller takes its
 * "could not start" path but never its journal-failure path.
 */
#include "demo/internal/InertServices.h"

#include <cerrno>

namespace korvane::internal {

std::expected<platform::ToolOutput, platform::ToolRunError>
RefusingToolRunner::run(const platform::ToolInvocation&, std::chrono::duration<double>,
                        std::stop_token) const
{
    return std::unexpected(platform::ToolRunError{
        .kind = platform::ToolRunError::Kind::couldNotStart, .systemError = EPERM});
}

std::expected<void, CleanupJournalError> DiscardingJournal::begin(const CleanupReceipt&)
{
    // The empty braces build an expected that holds its void value, which is how success is
    // returned.
    return {};
}

std::expected<void, CleanupJournalError>
DiscardingJournal::recordItems(const Uuid&, std::span<const JournalEntry>)
{
    return {};
}

std::expected<void, CleanupJournalError> DiscardingJournal::finish(const CleanupReceipt&)
{
    return {};
}

} // namespace korvane::internal
