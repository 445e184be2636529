#pragma once

// The rules of the What Changed list and its heading: the events grouped by
// calendar day (newest first, searched), the routine changes of a day folded
// away, the day headings, and the count of recent clean-ups. Pure functions
// of their arguments; dates in the locale's time zone.

#include "cleanup/CleanupPlan.h"
#include "history/EventWording.h"
#include "model/Navigation.h"
#include "records/CleanupReceipt.h"
#include "records/OperationRecord.h"
#include "records/StorageEvent.h"
#include "support/Date.h"
#include "support/TextLocale.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::app {

struct EventDayGroup {
    Date day; // the start of the calendar day
    std::vector<StorageEvent> events; // newest first
    bool operator==(const EventDayGroup&) const = default;
};

// Whether the event's display title, cause, outcome text or a contributor's
// title contains `query` (trimmed, not empty), letter case ignored.
bool eventMatches(const StorageEvent& event, const std::string& query,
                  const std::vector<CleanupReceipt>& receipts,
                  const std::vector<OperationRecord>& operations);

// Every event but the baseline, newest first (stable), that matches the
// search text (trimmed of white space; empty: all), grouped by day.
std::vector<EventDayGroup> eventDayGroups(const std::vector<StorageEvent>& events,
                                          const std::string& search,
                                          const std::vector<CleanupReceipt>& receipts,
                                          const std::vector<OperationRecord>& operations,
                                          const TextLocale& locale = TextLocale::current());

// The recipe ids of the plan's items.
std::set<std::string> plannedRuleIDs(const CleanupPlan& plan);

// What a day's section shows: the events not folded away, and the number of
// routine events folded behind the reveal control (0: no control).
struct FoldedDay {
    std::vector<StorageEvent> shown;
    std::int64_t routineCount = 0;
    bool operator==(const FoldedDay&) const = default;
};
FoldedDay foldRoutine(const EventDayGroup& group, const std::set<std::string>& plannedRuleIDs,
                      bool revealed);

// One row of the list as it shows: the event, its texts, and whether it is
// selected and has evidence to open.
struct EventRowContent {
    StorageEvent event;
    std::string symbol;
    EventTint tint = EventTint::secondary;
    std::string title;
    std::string time;
    std::optional<std::string> cause;        // "<label>: <cause>"
    std::optional<std::string> outcome;      // what its record did
    std::optional<std::string> contributors; // the first three, " · " between
    bool hasEvidence = false;
    bool isSelected = false;
    bool operator==(const EventRowContent&) const = default;
};
// One day of the list: its heading, the rows not folded away and the count
// behind the reveal control (0: no control).
struct EventDaySection {
    Date day;
    std::string heading;
    std::vector<EventRowContent> rows;
    std::int64_t routineCount = 0;
    bool operator==(const EventDaySection&) const = default;
};
struct EventListInputs {
    const std::vector<StorageEvent>* events = nullptr;
    std::string search;
    const std::vector<CleanupReceipt>* receipts = nullptr;
    const std::vector<OperationRecord>* operations = nullptr;
    std::set<std::string> plannedRuleIDs;
    std::set<double> revealedDays; // day starts whose routine changes show
    std::optional<std::string> selectedEventID;
    Date now;
};
// The list's sections, newest day first: the days of eventDayGroups() with
// their routine changes folded (unless revealed) and each row's texts.
std::vector<EventDaySection> eventSections(const EventListInputs& inputs,
                                           const TextLocale& locale = TextLocale::current());

// "Friday, October 3", with the year when the day is not in `now`'s year.
std::string eventDayHeading(Date day, Date now, const TextLocale& locale = TextLocale::current());
// The event's hour and minute.
std::string eventTimeText(Date date, const TextLocale& locale = TextLocale::current());

// The prompt of the Activity page's search field for a tab.
std::string activitySearchPrompt(ActivityTab tab);
// One date per past clean-up: per run of receipts that did not fail (its
// first receipt's date), then per operation that moved something.
std::vector<Date> cleanupDates(const std::vector<CleanupReceipt>& receipts,
                               const std::vector<OperationRecord>& operations);
// "%lld cleanups in the last 30 days", "No cleanups in the last 30 days", or
// none when no clean-up history exists.
std::optional<std::string> cleanupCountText(const std::vector<Date>& dates, bool historyExists,
                                            Date now);

} // namespace korvane::app
