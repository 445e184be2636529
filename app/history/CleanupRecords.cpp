#include "history/CleanupRecords.h"

#include "history/HistoryDates.h"
#include "records/OperationRecordTexts.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <algorithm>
#include <cmath>

namespace korvane::app {

namespace {

using Status = CleanupReceipt::Status;
using Outcome = ReceiptPath::Outcome;

constexpr double runGapSeconds = 60;
constexpr double immediateCheckSeconds = 5;

} // namespace

std::vector<CleanupRun> CleanupRun::group(std::vector<CleanupReceipt> receipts)
{
    std::ranges::stable_sort(receipts, {}, &CleanupReceipt::date);
    std::vector<CleanupRun> runs;
    std::optional<std::size_t> open;
    for (auto& receipt : receipts) {
        if (receipt.mechanism == CleanupMechanism::guided) {
            runs.push_back(CleanupRun{{std::move(receipt)}});
            continue;
        }
        if (open) {
            const CleanupReceipt& last = runs[*open].receipts.back();
            if (last.isDemo == receipt.isDemo &&
                receipt.date.secondsSince(last.date) <= runGapSeconds) {
                runs[*open].receipts.push_back(std::move(receipt));
                continue;
            }
        }
        runs.push_back(CleanupRun{{std::move(receipt)}});
        open = runs.size() - 1;
    }
    return runs;
}

std::vector<CleanupReceipt> CleanupRun::containing(const CleanupReceipt& receipt,
                                                   std::vector<CleanupReceipt> all)
{
    const auto same = [&](const CleanupReceipt& other) { return other.id == receipt.id; };
    if (std::ranges::none_of(all, same))
        all.push_back(receipt);
    for (auto& run : group(std::move(all))) {
        if (std::ranges::any_of(run.receipts, same))
            return std::move(run.receipts);
    }
    return {receipt};
}

std::int64_t CleanupRun::estimatedBytes(std::span<const CleanupReceipt> receipts)
{
    std::int64_t total = 0;
    for (const auto& receipt : receipts) {
        if (receipt.status != Status::failed)
            total = saturatingAdd(total, std::max<std::int64_t>(receipt.expectedRecoveryBytes, 0));
    }
    return total;
}

std::int64_t CleanupRun::itemCount(std::span<const CleanupReceipt> receipts)
{
    return std::ranges::count_if(receipts, [](const CleanupReceipt& receipt) {
        return receipt.status != Status::failed && receipt.expectedRecoveryBytes > 0;
    });
}

bool RecordFreeSpace::hasCheck(const CleanupReceipt& receipt)
{
    return receipt.checkedFreeSpaceChange().has_value();
}

std::optional<FreeSpaceCheck> FreeSpaceCheck::latest(std::span<const CleanupReceipt> run)
{
    const CleanupReceipt* taken = nullptr;
    for (const auto& receipt : run) {
        if (RecordFreeSpace::hasCheck(receipt) &&
            (!taken || *receipt.verifiedAt > *taken->verifiedAt))
            taken = &receipt;
    }
    if (!taken)
        return std::nullopt;
    const auto first = std::ranges::find_if(
        run, [](const CleanupReceipt& receipt) { return receipt.availableBytesBefore.has_value(); });
    // `taken` has one, so some receipt of the run does.
    const std::int64_t before = *first->availableBytesBefore;
    const std::int64_t after =
        saturatingAdd(*taken->availableBytesBefore, *taken->verifiedFreeSpaceChange);
    return FreeSpaceCheck{
        saturatingSubtract(after, before), *taken->verifiedAt,
        isPermanentMechanism(taken->mechanism) &&
            std::abs(taken->verifiedAt->secondsSince(taken->date)) <= immediateCheckSeconds};
}

std::string RecordFreeSpace::checkDateText(Date date, Date now)
{
    return HistoryDates::withSkeleton(date, HistoryDates::sameYear(date, now) ? "dMMM" : "dMMMy");
}

std::optional<RecordFreeSpace::Figures>
RecordFreeSpace::figures(const CleanupReceipt& receipt, const std::vector<CleanupReceipt>& all,
                         Date now)
{
    if (!hasCheck(receipt))
        return std::nullopt;
    const auto run = CleanupRun::containing(receipt, all);
    const auto check = FreeSpaceCheck::latest(run);
    if (!check)
        return std::nullopt;
    std::int64_t moved = 0;
    for (const auto& path : receipt.paths) {
        if (path.outcome == Outcome::movedToTrash || path.outcome == Outcome::removedByTool ||
            path.outcome == Outcome::deletedFromTrash)
            moved = saturatingAdd(moved, path.allocatedBytes);
    }
    if (moved < 1)
        moved = receipt.expectedRecoveryBytes;
    Figures figures;
    figures.thisItem = localized("About %@", "An estimated size", {ByteFormat::string(moved)});
    const std::int64_t count = CleanupRun::itemCount(run);
    if (count >= 2)
        figures.entireCleanup =
            localizedPlural("%lld item, about %@", "%lld items, about %@", count,
                            "The size of a whole cleanup; the count, the size",
                            {ByteFormat::string(CleanupRun::estimatedBytes(run))});
    figures.observedChange = ByteFormat::signed_(check->change);
    const std::string when =
        check->isImmediate
            ? localized("During this cleanup.", "When a free-space change was seen")
            : localized("Between this cleanup and the check on %@.",
                        "When a free-space change was seen; the check's date",
                        {checkDateText(check->checkedAt, now)});
    figures.observedNote =
        when + " " +
        localized("Other apps and macOS change it too.", "Caveat under a free-space change");
    return figures;
}

FinishedSummary FinishedSummary::from(std::span<const CleanupReceipt> receipts,
                                      std::span<const ActionRejection> rejections, bool cancelled)
{
    std::vector<Refusal> refusals;
    for (const auto& rejection : rejections)
        refusals.push_back({rejection.title, rejection.reason.message()});
    return make(receipts, refusals, cancelled);
}

FinishedSummary FinishedSummary::from(const CleanupOutcome& outcome)
{
    return from(outcome.receipts, outcome.rejections, outcome.cancelled);
}

FinishedSummary FinishedSummary::make(std::span<const CleanupReceipt> receipts,
                                      std::span<const Refusal> refusals, bool cancelled)
{
    FinishedSummary summary;
    summary.cancelled = cancelled;
    for (const auto& receipt : receipts) {
        if (receipt.status == Status::failed)
            continue;
        summary.didSomething = true;
        const std::int64_t bytes = std::max<std::int64_t>(receipt.expectedRecoveryBytes, 0);
        if (receipt.mechanism == CleanupMechanism::trash)
            summary.movedToTrash = saturatingAdd(summary.movedToTrash, bytes);
        else if (isPermanentMechanism(receipt.mechanism))
            summary.deletedPermanently = saturatingAdd(summary.deletedPermanently, bytes);
    }
    std::vector<std::string> lines;
    constexpr std::string_view leftComment =
        "A cleanup action and how many of its items were left; the count, the action";
    for (const auto& receipt : receipts) {
        if (receipt.status != Status::partiallyCompleted && receipt.status != Status::failed)
            continue;
        // What failed and what a cancellation left in place alike stayed.
        const auto failed = static_cast<std::int64_t>(receipt.failedPaths().size() +
                                                      receipt.notAttemptedPaths().size());
        std::string line =
            isPermanentMechanism(receipt.mechanism)
                ? localizedPlural("%2$@: %1$lld item not removed.",
                                  "%2$@: %1$lld items not removed.", failed, leftComment,
                                  {receipt.actionTitle})
                : localizedPlural("%2$@: %1$lld item not moved.", "%2$@: %1$lld items not moved.",
                                  failed, leftComment, {receipt.actionTitle});
        for (std::size_t i = 0; i < receipt.warnings.size() && i < 3; ++i)
            line += " " + receipt.warnings[i];
        lines.push_back(std::move(line));
    }
    for (const auto& refusal : refusals)
        lines.push_back(localized("%@ wasn't done.", "A refused cleanup action; its title",
                                  {refusal.title}) +
                        " " + refusal.reason);
    if (lines.empty())
        return summary;
    std::string message;
    for (const auto& line : lines)
        message += (message.empty() ? "" : "\n") + line;
    constexpr std::string_view titleComment = "Notice title over what a cleanup left";
    summary.problems = RecordNotice{
        RecordNotice::Style::attention,
        cancelled              ? localized("Cleanup cancelled", titleComment)
        : summary.didSomething ? localized("Why some items weren't moved", titleComment)
                               : localized("Why nothing was moved", titleComment),
        message};
    return summary;
}

std::string symbol(HistoryStatus status)
{
    switch (status) {
    case HistoryStatus::inTrash:
        return "trash";
    case HistoryStatus::leftTrash:
    case HistoryStatus::deleted:
        return "checkmark.circle";
    case HistoryStatus::holdingFolder:
        return "folder";
    case HistoryStatus::putBack:
        return "arrow.uturn.backward.circle";
    case HistoryStatus::partlyDone:
        return "exclamationmark.circle";
    case HistoryStatus::failed:
        return "xmark.circle";
    case HistoryStatus::doneWithGuide:
        return "list.bullet.clipboard";
    }
    return {};
}

RecordTone tone(HistoryStatus status)
{
    switch (status) {
    case HistoryStatus::leftTrash:
    case HistoryStatus::deleted:
        return RecordTone::done;
    case HistoryStatus::partlyDone:
        return RecordTone::attention;
    case HistoryStatus::failed:
        return RecordTone::failure;
    default:
        return RecordTone::neutral;
    }
}

HistoryRow HistoryRow::of(const CleanupReceipt& receipt)
{
    const HistoryStatus status = historyStatus(receipt);
    return HistoryRow{receipt.actionTitle, app::title(status),           app::symbol(status),
                      app::tone(status),   receiptAmountText(receipt), receipt.date};
}

HistoryRow HistoryRow::of(const OperationRecord& record)
{
    auto status = operationStatus(record);
    const std::int64_t bytes = operationBytes(record);
    return HistoryRow{korvane::title(record),
                      std::move(status.text),
                      std::move(status.symbol),
                      status.tone,
                      bytes >= 1 ? std::optional(ByteFormat::estimate(bytes)) : std::nullopt,
                      record.completedAt.value_or(record.requestedAt)};
}

HistoryRow::OperationStatus HistoryRow::operationStatus(const OperationRecord& record)
{
    using S = OperationRecord::Status;
    using State = OperationItem::State;
    constexpr std::string_view comment = "A removal record's state in Cleanup History";
    switch (record.status) {
    case S::preparing:
    case S::committing:
        return {localized("In progress", comment), "clock", RecordTone::neutral};
    case S::rollingBack:
        return {localized("Undoing", comment), "clock", RecordTone::attention};
    case S::succeeded: {
        if (record.kind == OperationRecord::Kind::trashDeletion || record.isPermanent())
            return {localized("Deleted", comment), "checkmark.circle", RecordTone::done};
        if (!record.itemsInTrash().empty())
            return {localized("In the Trash", comment), "trash", RecordTone::neutral};
        const bool left = std::ranges::any_of(record.items, [](const OperationItem& item) {
            return item.state == State::goneFromTrash || item.state == State::permanentlyDeleted;
        });
        if (left)
            return {localized("Left the Trash", comment), "checkmark.circle", RecordTone::done};
        return {record.statusTitle(), "checkmark.circle", RecordTone::done};
    }
    case S::failed:
        return {localized("Failed", comment), "xmark.circle", RecordTone::failure};
    case S::cancelled:
        return {localized("Cancelled", comment), "slash.circle", RecordTone::neutral};
    case S::rolledBack:
        return {localized("Undone after an error", comment), "arrow.uturn.backward.circle",
                RecordTone::neutral};
    case S::partial:
        return {localized("Partly done", comment), "exclamationmark.circle", RecordTone::attention};
    case S::interrupted:
        return {localized("Interrupted", comment), "exclamationmark.triangle",
                RecordTone::attention};
    case S::restored:
        return {localized("Put back", comment), "arrow.uturn.backward.circle", RecordTone::neutral};
    }
    return {};
}

std::int64_t HistoryRow::operationBytes(const OperationRecord& record)
{
    using S = OperationRecord::Status;
    using State = OperationItem::State;
    switch (record.status) {
    case S::preparing:
    case S::committing:
    case S::rollingBack:
    case S::failed:
    case S::cancelled:
    case S::rolledBack:
        return 0;
    default:
        break;
    }
    std::int64_t total = 0;
    for (const auto& item : record.items) {
        bool counts = false;
        if (record.kind == OperationRecord::Kind::trashDeletion)
            counts = item.state == State::permanentlyDeleted;
        else
            counts = item.state == State::movedToTrash || item.state == State::rollbackFailed ||
                     item.state == State::goneFromTrash ||
                     item.state == State::permanentlyDeleted || item.state == State::restored ||
                     item.state == State::locationUnknown;
        if (counts)
            total = saturatingAdd(total, item.allocatedBytes);
    }
    return total;
}

} // namespace korvane::app
