#include "history/EventRules.h"

#include "history/HistoryEntry.h"
#include "support/Localized.h"
#include "support/TrimmedText.h"
#include "timeline/FolderEvents.h"

#include <algorithm>
#include <cstdlib>

namespace korvane::app {

namespace {

using Kind = StorageEvent::Kind;

constexpr std::string_view systemDataPrefix = "systemData-";

std::uint64_t magnitude(std::int64_t value)
{
    return value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
}

} // namespace

EventCertainty eventCertainty(const StorageEvent& event)
{
    if (event.relatedReceiptID || event.relatedOperationID || event.kind == Kind::cleanup ||
        event.kind == Kind::appUninstall || event.kind == Kind::fileRemoval ||
        event.kind == Kind::duplicateRemoval)
        return EventCertainty::ownRecord;
    if (!event.isMeasured)
        return EventCertainty::estimate;
    if (event.cause) {
        if (event.attribution == AttributionKind::inferred)
            return EventCertainty::likely;
        return event.confidence == Confidence::high ? EventCertainty::measured
                                                    : EventCertainty::likely;
    }
    return event.contributors.empty() ? EventCertainty::causeUnknown
                                       : EventCertainty::measuredCauseUnknown;
}

bool isExplainedChange(const StorageEvent& event)
{
    if (event.kind != Kind::growth && event.kind != Kind::decrease &&
        event.kind != Kind::appeared && event.kind != Kind::regrowth)
        return false;
    if (!event.cause || trimmedWhiteSpace(*event.cause).empty())
        return false;
    const EventCertainty certainty = eventCertainty(event);
    return certainty == EventCertainty::measured ||
           (certainty == EventCertainty::likely && event.confidence != Confidence::low);
}

std::string eventCertaintyLabel(EventCertainty certainty)
{
    constexpr std::string_view comment = "What Changed: how sure Korvane is about a change";
    switch (certainty) {
    case EventCertainty::measured:
        return localized("Measured", comment);
    case EventCertainty::likely:
        return localized("Likely", comment);
    case EventCertainty::measuredCauseUnknown:
        return localized("Measured, cause unknown", comment);
    case EventCertainty::estimate:
        return localized("Estimate", comment);
    case EventCertainty::causeUnknown:
        return localized("Cause unknown", comment);
    case EventCertainty::ownRecord:
        return localized("Korvane's own record", comment);
    }
    return {};
}

std::string eventCertaintyExplanation(EventCertainty certainty)
{
    constexpr std::string_view comment = "What Changed: why Korvane is this sure about a change";
    switch (certainty) {
    case EventCertainty::measured:
        return localized("Korvane measured these locations at both scans and named what changed.",
                         comment);
    case EventCertainty::likely:
        return localized("Korvane measured the change. The cause comes from timing, so it's "
                         "likely, not certain.",
                         comment);
    case EventCertainty::measuredCauseUnknown:
        return localized("Korvane measured these locations at both scans. It can't say why they "
                         "changed.",
                         comment);
    case EventCertainty::estimate:
        return localized("macOS doesn't tell apps this size, so Korvane estimated it.", comment);
    case EventCertainty::causeUnknown:
        return localized("Korvane saw used space change but couldn't tie it to a folder it "
                         "measures. A full scan or the map can narrow it down.",
                         "What Changed: an unexplained change and what can narrow it down");
    case EventCertainty::ownRecord:
        return localized("This is Korvane's own action, with a record in Cleanup History.",
                         comment);
    }
    return {};
}

bool eventHasEvidence(const StorageEvent& event)
{
    switch (event.kind) {
    case Kind::baseline:
        return false;
    case Kind::growth:
    case Kind::decrease:
    case Kind::appeared:
    case Kind::regrowth:
    case Kind::coverageChanged:
    case Kind::coverageLost:
    case Kind::folderChange:
    case Kind::unattributed:
        return true;
    default:
        return event.relatedReceiptID || event.relatedOperationID || !event.contributors.empty();
    }
}

bool isFluctuatingSystemDataEvent(const StorageEvent& event)
{
    for (std::string_view part : {"swapAndSleep", "timeMachineSnapshots", "timeshiftSnapshots",
                                  "snapperSnapshots", "spotlight"}) {
        if (event.id.starts_with(std::string(systemDataPrefix) + std::string(part)))
            return true;
    }
    return false;
}

bool isRoutineChange(const StorageEvent& event, std::int64_t largestChange,
                     const std::set<std::string>& plannedRuleIDs)
{
    if (event.kind != Kind::baseline && event.kind != Kind::growth && event.kind != Kind::decrease &&
        event.kind != Kind::folderChange)
        return false;
    if (event.needsAttention)
        return false;
    if (event.relatedReceiptID || event.relatedOperationID || event.relatedBudgetID)
        return false;
    if (std::ranges::any_of(event.ruleIDs,
                            [&](const std::string& id) { return plannedRuleIDs.contains(id); }))
        return false;
    const std::uint64_t d = magnitude(event.deltaBytes.value_or(0));
    if (isFluctuatingSystemDataEvent(event))
        return !(event.id.starts_with("systemData-spotlight") && d >= 5'000'000'000ULL);
    if (!event.deltaBytes)
        return true;
    if (d < 3'000'000'000ULL)
        return true;
    // 10 d < m, without multiplying: ten times d can pass 64 bits.
    const std::uint64_t m = magnitude(largestChange);
    return m != 0 && d <= (m - 1) / 10;
}

std::optional<std::string> folderToWatch(const StorageEvent& event,
                                         const std::vector<std::string>& pinnedFolders)
{
    if (event.kind != Kind::folderChange || !event.deltaBytes || *event.deltaBytes < 1'000'000'000)
        return std::nullopt;
    auto path = folderPath(event);
    if (!path)
        return std::nullopt;
    if (path->empty() || std::ranges::find(pinnedFolders, *path) != pinnedFolders.end())
        return std::nullopt;
    return path;
}

EventNextStepChoice eventNextStep(const StorageEvent& event,
                                  const std::vector<CleanupReceipt>& receipts,
                                  const std::vector<StorageFinding>& findings,
                                  const std::vector<std::string>& pinnedFolders)
{
    using Step = EventNextStepChoice::Kind;
    if (event.kind == Kind::coverageLost && event.cause)
        return {Step::privacyAccess, {}, {}};
    if (event.relatedReceiptID) {
        const auto held = std::ranges::find_if(receipts, [&](const CleanupReceipt& receipt) {
            return receipt.id == *event.relatedReceiptID;
        });
        if (held != receipts.end())
            return {Step::receiptRecord, historyEntryID(*held), {}};
    }
    if (event.relatedOperationID)
        return {Step::operationRecord, "operation-" + event.relatedOperationID->text(), {}};
    for (const auto& ruleID : event.ruleIDs) {
        const auto finding = std::ranges::find_if(
            findings, [&](const StorageFinding& f) { return f.rule.id == ruleID; });
        if (finding != findings.end())
            return {Step::finding, finding->id, finding->title};
    }
    if (auto folder = folderToWatch(event, pinnedFolders))
        return {Step::watchFolder, std::move(*folder), {}};
    const EventCertainty certainty = eventCertainty(event);
    if ((certainty == EventCertainty::causeUnknown ||
         certainty == EventCertainty::measuredCauseUnknown) &&
        (event.kind == Kind::unattributed || event.kind == Kind::growth))
        return {Step::unexplained, {}, {}};
    return {};
}

} // namespace korvane::app
