#include "timeline/EventList.h"

#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "timeline/CoverageEvents.h"
#include "timeline/OperationEvent.h"
#include "timeline/Regrowth.h"
#include "timeline/RegrowthEvent.h"
#include "timeline/StepExplanation.h"
#include "timeline/TimelineEngine.h"
#include "timeline/TimelineOrder.h"
#include "timeline/internal/ByteMath.h"
#include "timeline/internal/EventText.h"
#include "timeline/internal/SortedSnapshots.h"

#include <algorithm>
#include <set>

namespace korvane {

namespace {

constexpr double updateWindow = 86'400;

StorageEvent recordEvent(std::string id, Date date, StorageEvent::Kind kind, std::string title)
{
    StorageEvent event;
    event.id = std::move(id);
    event.date = date;
    event.kind = kind;
    event.title = std::move(title);
    event.attribution = AttributionKind::identified;
    event.confidence = Confidence::high;
    event.isMeasured = true;
    return event;
}

StorageEvent baselineEvent(const StorageSnapshot& oldest)
{
    StorageEvent event = recordEvent(
        "baseline-" + internal::snapshotText(oldest), oldest.date, StorageEvent::Kind::baseline,
        localized("Baseline recorded", "Korvane's first scan, which later changes are "
                                       "compared with"));
    event.detail = coverageSentence(static_cast<std::int64_t>(oldest.measurements.size()),
                                    oldest.coverage.level());
    return event;
}

bool explainsBuildChange(std::span<const OSUpdateRecord> updates, const StorageSnapshot& older,
                         const StorageSnapshot& newer)
{
    const Date from = older.date.addingSeconds(-updateWindow);
    const Date to = newer.date.addingSeconds(updateWindow);
    return std::ranges::any_of(updates, [&](const OSUpdateRecord& update) {
        return update.date > from && update.date <= to;
    });
}

StorageEvent buildChangeEvent(const StorageSnapshot& older, const StorageSnapshot& newer)
{
    StorageEvent event =
        recordEvent("build-" + newer.osBuild + "@" + internal::snapshotText(newer), newer.date,
                    StorageEvent::Kind::osUpdate,
                    localized("macOS %@ detected", "The placeholder is a macOS version, e.g. 15.1",
                              {newer.osVersion}));
    event.detail = localized("The system build changed from %@ to %@ between scans.",
                             "The placeholders are two macOS builds, e.g. 24A335 and 24B83",
                             {older.osBuild, newer.osBuild});
    return event;
}

StorageEvent updateEvent(const OSUpdateRecord& update)
{
    StorageEvent event = recordEvent(
        "os-" + update.id(), update.date, StorageEvent::Kind::osUpdate,
        localized("%@ installed", "The placeholder is an update's name, e.g. macOS Sequoia 15.1",
                  {update.displayName}));
    event.detail = localized("Recorded in the macOS installation history.",
                             "Where Korvane learned of a system update");
    return event;
}

StorageEvent receiptEvent(const CleanupReceipt& receipt)
{
    using Status = CleanupReceipt::Status;
    StorageEvent event = recordEvent("receipt-" + receipt.id.text(), receipt.date,
                                     StorageEvent::Kind::cleanup, receipt.actionTitle);
    const std::optional<std::int64_t> measured = receipt.freeSpaceChange();
    std::string detail = localized("Expected recovery %@.", "The placeholder is a size",
                                   {ByteFormat::string(receipt.expectedRecoveryBytes)});
    if (measured && receipt.status == Status::verified) {
        detail += ' ';
        detail += localized("Measured free-space change %@.",
                            "The placeholder is a signed size, e.g. +4.2 GB",
                            {ByteFormat::signed_(*measured)});
    } else if (receipt.status == Status::awaitingTrashEmpty) {
        detail += ' ';
        detail +=
            localized("Items are in the Trash.", "Said of a cleanup whose Trash is not emptied");
    }
    event.detail = std::move(detail);
    const std::int64_t freed =
        measured ? std::max<std::int64_t>(0, *measured) : receipt.expectedRecoveryBytes;
    event.deltaBytes = internal::negated(freed);
    event.ruleIDs = {receipt.ruleID};
    event.isMeasured = receipt.status == Status::verified;
    event.relatedReceiptID = receipt.id;
    return event;
}

StorageEvent violationEvent(const BudgetViolation& violation)
{
    StorageEvent event = recordEvent("budget-" + violation.id.text(), violation.date,
                                     StorageEvent::Kind::budgetExceeded, violation.message);
    const std::string measured = ByteFormat::string(violation.measuredBytes);
    event.detail =
        violation.limitBytes
            ? localized("Measured %@ against a limit of %@.",
                        "A storage alert's figures; the placeholders are two sizes",
                        {measured, ByteFormat::string(*violation.limitBytes)})
            : localized("Measured %@.", "A storage alert's figure; the placeholder is a size",
                        {measured});
    event.relatedBudgetID = violation.budgetID;
    return event;
}

// The updates without those repeating an earlier one's event id (its version
// and whole second), in order.
std::vector<OSUpdateRecord> distinctUpdates(std::span<const OSUpdateRecord> updates)
{
    std::vector<OSUpdateRecord> distinct;
    std::set<std::string> seen;
    for (const OSUpdateRecord& update : updates) {
        if (seen.insert(update.id()).second) {
            distinct.push_back(update);
        }
    }
    return distinct;
}

} // namespace

std::vector<StorageEvent> events(const TimelineEngine& engine, const EventSources& sources,
                                 Date now)
{
    TimelineEngine withMoves = engine;
    for (const CleanupReceipt& receipt : sources.receipts) {
        if (receipt.movedToTrash) {
            withMoves.trashMoves.push_back(receipt.date);
        }
    }
    const std::vector<OSUpdateRecord> updates = distinctUpdates(sources.updates);
    const internal::SortedSnapshots sortedSnapshots(sources.snapshots);
    const auto sorted = sortedSnapshots.view();

    std::vector<StorageEvent> list;
    if (!sorted.empty()) {
        list.push_back(baselineEvent(sorted.front()));
    }
    if (sorted.size() >= 2) {
        const auto coverage = coverageChanges(sorted);
        const std::map<std::string, std::int64_t> none;
        for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
            const StorageSnapshot& older = sorted[i];
            const StorageSnapshot& newer = sorted[i + 1];
            const auto change = coverage.find(i + 1);
            const bool changed = change != coverage.end();
            for (StorageEvent& event :
                 explainStep(withMoves, older, newer, sources.receipts, updates,
                             changed ? change->second.notChecked : none,
                             changed ? change->second.checkedAgain : none)) {
                list.push_back(std::move(event));
            }
            if (older.osBuild != newer.osBuild && !older.osBuild.empty() &&
                !newer.osBuild.empty() && !explainsBuildChange(updates, older, newer)) {
                list.push_back(buildChangeEvent(older, newer));
            }
        }
    }
    const Date start = (sorted.empty() ? now : sorted.front().date).addingSeconds(-updateWindow);
    for (const OSUpdateRecord& update : updates) {
        if (update.date >= start) {
            list.push_back(updateEvent(update));
        }
    }
    for (const CleanupReceipt& receipt : sources.receipts) {
        list.push_back(receiptEvent(receipt));
    }
    for (const OperationRecord& operation : sources.operations) {
        list.push_back(operationEvent(operation));
    }
    for (const RegrowthFinding& finding : regrowth(sources.watches, sorted, updates)) {
        list.push_back(regrowthEvent(withMoves, finding));
    }
    for (const BudgetViolation& violation : sources.violations) {
        list.push_back(violationEvent(violation));
    }
    sortByDate(list, DateOrder::descending);
    return list;
}

} // namespace korvane
