#include "trends/TrendsPresentation.h"

#include "support/Localized.h"
#include "support/TextCompare.h"
#include "support/TrimmedText.h"
#include "text/ByteFormat.h"
#include "history/EventRules.h"
#include "history/EventWording.h"
#include "trends/internal/TrendsDates.h"

#include <algorithm>

namespace korvane::app::TrendsPresentation {

namespace {

using Kind = StorageEvent::Kind;

bool isCleanupKind(Kind kind)
{
    return kind == Kind::cleanup || kind == Kind::appUninstall || kind == Kind::fileRemoval ||
           kind == Kind::duplicateRemoval;
}

bool hasChangeSize(Kind kind)
{
    return kind == Kind::growth || kind == Kind::decrease || kind == Kind::appeared ||
           kind == Kind::folderChange || kind == Kind::unattributed;
}

// Whether a clean-up event stands for something that was done: its receipt
// did not fail, or (without a receipt) its removal finished and moved items.
bool cleanupHappened(const StorageEvent& event, const std::vector<CleanupReceipt>& receipts,
                     const std::vector<OperationRecord>& operations)
{
    if (event.relatedReceiptID) {
        const auto receipt =
            std::ranges::find(receipts, *event.relatedReceiptID, &CleanupReceipt::id);
        if (receipt != receipts.end())
            return receipt->status != CleanupReceipt::Status::failed;
    }
    if (event.relatedOperationID) {
        const auto record =
            std::ranges::find(operations, *event.relatedOperationID, &OperationRecord::id);
        if (record != operations.end()) {
            using Status = OperationRecord::Status;
            switch (record->status) {
            case Status::preparing:
            case Status::committing:
            case Status::rollingBack:
            case Status::failed:
            case Status::cancelled:
            case Status::rolledBack:
                return false;
            case Status::succeeded:
            case Status::partial:
            case Status::interrupted:
            case Status::restored:
                break;
            }
            return record->movedItemCount() >= 1;
        }
    }
    return true;
}

} // namespace

std::vector<TrendsMarker> markers(const std::vector<StorageEvent>& events,
                                  const std::vector<CleanupReceipt>& receipts,
                                  const std::vector<OperationRecord>& operations,
                                  std::optional<Date> since, std::string_view search,
                                  const TextLocale& locale)
{
    const std::string query = trimmedWhiteSpace(search);
    const std::string foldedQuery = TextCompare::caseFolded(query);
    std::vector<TrendsMarker> result;
    for (const StorageEvent& event : events) {
        if (event.kind == Kind::baseline)
            continue;
        if (since && event.date < *since)
            continue;
        const bool cleanup = isCleanupKind(event.kind);
        if (cleanup && !cleanupHappened(event, receipts, operations))
            continue;
        std::optional<std::string> action;
        if (cleanup)
            action = eventRecordOutcomeText(event, receipts, operations);
        std::optional<std::string> change;
        if (hasChangeSize(event.kind) && event.deltaBytes && *event.deltaBytes != 0)
            change = ByteFormat::signed_(*event.deltaBytes);
        std::string title = eventDisplayTitle(event);

        if (!query.empty()) {
            std::vector<std::string> texts{title};
            if (event.cause)
                texts.push_back(*event.cause);
            if (auto detail = eventOutcomeText(event, receipts, operations))
                texts.push_back(*detail);
            if (action)
                texts.push_back(*action);
            const bool matches = std::ranges::any_of(texts, [&](const std::string& text) {
                return TextCompare::caseFolded(text).find(foldedQuery) != std::string::npos;
            });
            if (!matches)
                continue;
        }

        TrendsMarker marker;
        marker.id = event.id;
        marker.date = event.date;
        marker.kind = cleanup                                                ? TrendsMarker::Kind::cleanup
                      : (change || event.kind == Kind::regrowth) ? TrendsMarker::Kind::change
                                                                 : TrendsMarker::Kind::event;
        marker.symbol = eventRowSymbol(event, receipts, operations);
        marker.spoken = localized("%@: %@.", "VoiceOver: a chart marker's date and what happened",
                                  {TrendsDates::format(event.date, u"dMMMMy", locale), title});
        if (action)
            marker.spoken += " " + *action;
        if (event.cause) {
            const std::string label =
                event.causeLabel ? *event.causeLabel : causeLabel(AttributionKind::inferred);
            marker.cause = label + ": " + *event.cause;
        }
        if (!cleanup)
            marker.certainty = eventCertaintyLabel(eventCertainty(event));
        marker.title = std::move(title);
        marker.action = std::move(action);
        marker.change = std::move(change);
        result.push_back(std::move(marker));
    }
    std::ranges::stable_sort(result, std::greater<>{}, &TrendsMarker::date);
    return result;
}

std::optional<DateInterval> dateDomain(std::span<const Date> pointDates,
                                       std::span<const Date> markerDates)
{
    std::optional<DateInterval> domain;
    for (std::span<const Date> dates : {pointDates, markerDates})
        for (Date date : dates) {
            if (!domain)
                domain = DateInterval{date, date};
            domain->from = std::min(domain->from, date);
            domain->to = std::max(domain->to, date);
        }
    return domain;
}

std::optional<std::string> systemDataStepNote(const std::vector<SeriesPoint>& points,
                                              const TextLocale& locale)
{
    const auto counts = [](const SeriesPoint& point) { return point.countsAllOfSystemData; };
    if (points.empty() || std::ranges::all_of(points, counts) ||
        std::ranges::none_of(points, counts))
        return std::nullopt;
    const auto first = std::ranges::find_if(points, counts);
    return localized("System Data steps up on %@: from then on Korvane counts more of it than "
                     "before. Used storage didn't change.",
                     "Storage Trends: under a chart whose System Data is counted more fully from "
                     "one scan on",
                     {TrendsDates::format(first->date, u"dMMMM", locale)});
}

std::optional<std::string> notCheckedNote(const SeriesPoint& point)
{
    if (point.notCheckedCount < 1)
        return std::nullopt;
    return localizedPlural(
        "%lld location couldn't be checked, so its last measured size (%@) is shown for it.",
        "%lld locations couldn't be checked, so their last measured size (%@) is shown for them.",
        point.notCheckedCount, "Storage Trends callout: a scan that couldn't check some places",
        {ByteFormat::string(point.notCheckedBytes)});
}

std::optional<std::string> notCheckedNote(const std::vector<SeriesPoint>& points)
{
    if (points.empty())
        return std::nullopt;
    const SeriesPoint& last = points.back();
    if (last.notCheckedCount > 0)
        return localizedPlural("At the latest scan, %lld location couldn't be checked, so its last "
                               "measured size (%@) is shown for it.",
                               "At the latest scan, %lld locations couldn't be checked, so their "
                               "last measured size (%@) is shown for them.",
                               last.notCheckedCount,
                               "Storage Trends: the latest scan couldn't check some places",
                               {ByteFormat::string(last.notCheckedBytes)});
    if (std::ranges::any_of(points, [](const SeriesPoint& p) { return p.notCheckedCount > 0; }))
        return localized("Some scans couldn't check every location, so their last measured size "
                         "is shown for those.",
                         "Storage Trends: some scans couldn't check some places");
    return std::nullopt;
}

} // namespace korvane::app::TrendsPresentation
