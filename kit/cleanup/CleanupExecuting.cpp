#include "cleanup/CleanupExecuting.h"

#include "support/Localized.h"

namespace korvane {

bool CleanupExecuting::startsNext(std::span<const PlanItem> items, std::size_t index,
                                  const std::stop_token& stop, CleanupOutcome& outcome)
{
    if (index >= items.size()) {
        return false;
    }
    if (!stop.stop_requested()) {
        return true;
    }
    for (std::size_t i = index; i < items.size(); ++i) {
        const CleanupAction& action = items[i].action;
        outcome.rejections.push_back(ActionRejection{
            action.id, action.title, CleanupRejection::of(CleanupRejection::Kind::cancelled)});
    }
    outcome.cancelled = true;
    return false;
}

std::optional<std::string> CleanupExecuting::stopNote(std::span<const PlanItem> items,
                                                      std::size_t index,
                                                      const std::stop_token& stop)
{
    if (!stop.stop_requested() || index + 1 >= items.size()) {
        return std::nullopt;
    }
    // The record of the last action that ran is where the history shows the
    // cancellation, beside what that action moved.
    return localizedPlural(
        "The cleanup was cancelled after this. %lld later action wasn't started.",
        "The cleanup was cancelled after this. %lld later actions weren't started.",
        static_cast<std::int64_t>(items.size() - index - 1),
        "A line of a cleanup record: the user cancelled the run after this action");
}

void CleanupExecuting::leaveInPlace(CleanupReceipt& receipt, std::size_t first)
{
    for (std::size_t index = first; index < receipt.paths.size(); ++index) {
        receipt.paths[index].outcome = ReceiptPath::Outcome::notAttempted;
        receipt.paths[index].trashPath.reset();
    }
}

std::string CleanupExecuting::stoppedDuringNote(std::int64_t leftCount, bool permanent)
{
    constexpr std::string_view comment =
        "A line of a cleanup record: the user cancelled the run while this action ran";
    if (permanent) {
        return localizedPlural("The cleanup was cancelled during this action. %lld item wasn't "
                               "removed and stays where it was.",
                               "The cleanup was cancelled during this action. %lld items weren't "
                               "removed and stay where they were.",
                               leftCount, comment);
    }
    return localizedPlural(
        "The cleanup was cancelled during this action. %lld item wasn't moved and stays where it "
        "was.",
        "The cleanup was cancelled during this action. %lld items weren't moved and stay where "
        "they were.",
        leftCount, comment);
}

} // namespace korvane
