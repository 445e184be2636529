#include "history/EventListRules.h"

#include "history/CleanupRecords.h"
#include "history/EventRules.h"
#include "history/EventWording.h"
#include "history/HistoryDates.h"
#include "history/HistoryEntry.h"
#include "support/Localized.h"
#include "support/TrimmedText.h"
#include "text/ByteFormat.h"

#include <algorithm>

namespace korvane::app {

bool eventMatches(const StorageEvent& event, const std::string& query,
                  const std::vector<CleanupReceipt>& receipts,
                  const std::vector<OperationRecord>& operations)
{
    if (containsIgnoringCase(eventDisplayTitle(event), query))
        return true;
    if (event.cause && containsIgnoringCase(*event.cause, query))
        return true;
    if (const auto outcome = eventOutcomeText(event, receipts, operations);
        outcome && containsIgnoringCase(*outcome, query))
        return true;
    return std::ranges::any_of(event.contributors, [&](const EventContributor& contributor) {
        return containsIgnoringCase(contributor.title, query);
    });
}

std::vector<EventDayGroup> eventDayGroups(const std::vector<StorageEvent>& events,
                                          const std::string& search,
                                          const std::vector<CleanupReceipt>& receipts,
                                          const std::vector<OperationRecord>& operations,
                                          const TextLocale& locale)
{
    std::vector<const StorageEvent*> sorted;
    sorted.reserve(events.size());
    for (const auto& event : events) {
        if (event.kind != StorageEvent::Kind::baseline)
            sorted.push_back(&event);
    }
    std::ranges::stable_sort(sorted, std::greater<>{},
                             [](const StorageEvent* event) { return event->date; });
    const std::string query = trimmedWhiteSpace(search);
    std::vector<EventDayGroup> groups;
    // Events of one day are neighbours once sorted; the day's start is found
    // once per day rather than per event.
    std::optional<Date> dayStart;
    std::optional<Date> nextDayStart;
    for (const StorageEvent* event : sorted) {
        if (!query.empty() && !eventMatches(*event, query, receipts, operations))
            continue;
        if (!dayStart || event->date < *dayStart || (nextDayStart && event->date >= *nextDayStart)) {
            dayStart = HistoryDates::startOfDay(event->date, locale);
            // The next day's start, found from a moment safely inside it.
            nextDayStart = HistoryDates::startOfDay(dayStart->addingSeconds(36 * 3600), locale);
        }
        if (groups.empty() || groups.back().day != *dayStart)
            groups.push_back(EventDayGroup{*dayStart, {}});
        groups.back().events.push_back(*event);
    }
    return groups;
}

std::set<std::string> plannedRuleIDs(const CleanupPlan& plan)
{
    std::set<std::string> ids;
    for (const auto& item : plan.items)
        ids.insert(item.finding.rule.id);
    return ids;
}

FoldedDay foldRoutine(const EventDayGroup& group, const std::set<std::string>& planned,
                      bool revealed)
{
    std::int64_t largest = 0;
    std::uint64_t largestMagnitude = 0;
    for (const auto& event : group.events) {
        const std::int64_t delta = event.deltaBytes.value_or(0);
        const std::uint64_t m = delta < 0 ? static_cast<std::uint64_t>(-(delta + 1)) + 1
                                          : static_cast<std::uint64_t>(delta);
        if (m > largestMagnitude) {
            largestMagnitude = m;
            largest = delta;
        }
    }
    std::set<std::string> routine;
    for (const auto& event : group.events) {
        if (isRoutineChange(event, largest, planned))
            routine.insert(event.id);
    }
    FoldedDay folded;
    if (routine.size() < 2 || revealed) {
        folded.shown = group.events;
        return folded;
    }
    for (const auto& event : group.events) {
        if (!routine.contains(event.id))
            folded.shown.push_back(event);
    }
    folded.routineCount = static_cast<std::int64_t>(
        std::ranges::count_if(group.events, [&](const StorageEvent& e) { return routine.contains(e.id); }));
    return folded;
}

std::vector<EventDaySection> eventSections(const EventListInputs& in, const TextLocale& locale)
{
    static const std::vector<StorageEvent> noEvents;
    static const std::vector<CleanupReceipt> noReceipts;
    static const std::vector<OperationRecord> noOperations;
    const auto& receipts = in.receipts ? *in.receipts : noReceipts;
    const auto& operations = in.operations ? *in.operations : noOperations;
    std::vector<EventDaySection> sections;
    for (const EventDayGroup& group :
         eventDayGroups(in.events ? *in.events : noEvents, in.search, receipts, operations, locale)) {
        const FoldedDay folded = foldRoutine(group, in.plannedRuleIDs,
                                             in.revealedDays.contains(group.day.secondsSince1970));
        EventDaySection section{group.day, eventDayHeading(group.day, in.now, locale), {},
                                folded.routineCount};
        for (const StorageEvent& event : folded.shown) {
            EventRowContent row;
            row.event = event;
            row.symbol = eventRowSymbol(event, receipts, operations);
            row.tint = eventTint(event);
            row.title = eventDisplayTitle(event);
            row.time = eventTimeText(event.date, locale);
            if (event.cause)
                row.cause = event.causeLabel.value_or(localized(
                                "Note", "Label before an event's explanation, when it has no "
                                        "label of its own")) +
                            ": " + *event.cause;
            row.outcome = eventOutcomeText(event, receipts, operations);
            if (event.cause && event.contributors.size() >= 2) {
                std::string contributors;
                for (std::size_t i = 0; i < event.contributors.size() && i < 3; ++i) {
                    if (i > 0)
                        contributors += " \u00B7 ";
                    contributors += event.contributors[i].title + " " +
                                    ByteFormat::signed_(event.contributors[i].bytes);
                }
                row.contributors = std::move(contributors);
            }
            row.hasEvidence = eventHasEvidence(event);
            row.isSelected = in.selectedEventID == event.id;
            section.rows.push_back(std::move(row));
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

std::string eventDayHeading(Date day, Date now, const TextLocale& locale)
{
    return HistoryDates::withSkeleton(day, HistoryDates::sameYear(day, now, locale) ? "EEEEdMMMM"
                                                                                     : "EEEEdMMMMy",
                                      locale);
}

std::string eventTimeText(Date date, const TextLocale& locale)
{
    return HistoryDates::withSkeleton(date, "jmm", locale);
}

std::string activitySearchPrompt(ActivityTab tab)
{
    constexpr std::string_view comment = "Prompt of the Activity page's search field";
    switch (tab) {
    case ActivityTab::history:
        return localized("Search changes", comment);
    case ActivityTab::trends:
        return localized("Search events", comment);
    case ActivityTab::cleanups:
        return localized("Search cleanup history", comment);
    }
    return {};
}

std::vector<Date> cleanupDates(const std::vector<CleanupReceipt>& receipts,
                               const std::vector<OperationRecord>& operations)
{
    std::vector<CleanupReceipt> done;
    for (const auto& receipt : receipts) {
        if (receipt.status != CleanupReceipt::Status::failed)
            done.push_back(receipt);
    }
    std::vector<Date> dates;
    for (const auto& run : CleanupRun::group(std::move(done)))
        dates.push_back(run.receipts.front().date);
    using S = OperationRecord::Status;
    for (const auto& record : operations) {
        const bool counts = record.status == S::succeeded || record.status == S::partial ||
                            record.status == S::interrupted || record.status == S::restored;
        if (counts && record.movedItemCount() > 0)
            dates.push_back(record.completedAt.value_or(record.requestedAt));
    }
    return dates;
}

std::optional<std::string> cleanupCountText(const std::vector<Date>& dates, bool historyExists,
                                            Date now)
{
    if (!historyExists)
        return std::nullopt;
    const Date cutOff = now.addingSeconds(-2'592'000);
    const auto count = static_cast<std::int64_t>(
        std::ranges::count_if(dates, [&](Date date) { return date >= cutOff; }));
    if (count == 0)
        return localized("No cleanups in the last 30 days", "What Changed: recent cleanups");
    return localizedPlural("%lld cleanup in the last 30 days", "%lld cleanups in the last 30 days",
                           count, "What Changed: recent cleanups; the count");
}

} // namespace korvane::app
