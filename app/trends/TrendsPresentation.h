#pragma once

// What the Storage Trends page shows around its chart, made from the stored
// history: the markers of clean-ups, changes and events, the span of the time
// axis, the note that System Data starts to be counted more fully, and the
// notes on locations a scan couldn't check. Pure functions of their
// arguments; any thread.

#include "records/CleanupReceipt.h"
#include "records/OperationRecord.h"
#include "records/StorageEvent.h"
#include "support/Date.h"
#include "support/TextLocale.h"
#include "timeline/SeriesPoint.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::app {

// One marker of the chart and of the events list; it stands for one event.
struct TrendsMarker {
    enum class Kind { cleanup, change, event };

    std::string id; // the event's id
    Date date;
    Kind kind = Kind::event;
    std::string title;
    std::string symbol; // a symbol name
    std::optional<std::string> action; // clean-ups: what the record says was done
    std::optional<std::string> change; // signed size of a growth-like event
    std::string spoken;                // the row's sentence for assistive technology
    std::optional<std::string> cause;  // "<label>: <cause>"
    std::optional<std::string> certainty; // none for clean-ups

    bool operator==(const TrendsMarker&) const = default;
};

// A closed span of time; `from` is never after `to`.
struct DateInterval {
    Date from;
    Date to;

    Date middle() const { return from.addingSeconds(to.secondsSince(from) / 2); }
    bool operator==(const DateInterval&) const = default;
};

namespace TrendsPresentation {

// The markers of `events` (any order) dated at or after `since` (none: every
// event), newest first; markers of equal date keep the events' order. Baseline
// events make none, nor do clean-ups whose receipt failed or whose removal
// record moved nothing or did not finish. A search (trimmed; blank means none)
// keeps the markers whose title, cause, detail or action contains it, ignoring
// case.
std::vector<TrendsMarker> markers(const std::vector<StorageEvent>& events,
                                  const std::vector<CleanupReceipt>& receipts,
                                  const std::vector<OperationRecord>& operations,
                                  std::optional<Date> since, std::string_view search,
                                  const TextLocale& locale);

// From the earliest to the latest of all the dates; none without a date.
std::optional<DateInterval> dateDomain(std::span<const Date> pointDates,
                                       std::span<const Date> markerDates);

// "System Data steps up on <day month>: ..." at the first point that counts
// all of System Data, when some points do and some don't; else none.
std::optional<std::string> systemDataStepNote(const std::vector<SeriesPoint>& points,
                                              const TextLocale& locale);

// The note of one point with locations that couldn't be checked; else none.
std::optional<std::string> notCheckedNote(const SeriesPoint& point);

// The note of a series: about the latest scan when it couldn't check some
// locations, else about some scans when any couldn't; none otherwise.
std::optional<std::string> notCheckedNote(const std::vector<SeriesPoint>& points);

} // namespace TrendsPresentation

} // namespace korvane::app
