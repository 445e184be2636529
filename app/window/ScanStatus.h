#pragma once

// The toolbar's scan status as a plain value: symbol, one-line title, tooltip,
// spoken label, tone, progress and failure message. A pure function of the
// scan's state, the date of the last finished scan, the current date and the
// locale: the same inputs always give the same status.

#include "model/ScanState.h"
#include "support/Date.h"
#include "support/TextLocale.h"

#include <array>
#include <optional>
#include <string>

namespace korvane::app {

struct ScanStatus {
    enum class Tone { normal, progress, warning };

    std::optional<std::string> symbol; // a symbol name; absent while scanning
    std::string title;
    std::string help; // one or two lines joined by a line feed
    std::string accessibilityLabel;
    Tone tone = Tone::normal;
    std::optional<double> fractionCompleted; // scanning with known progress only
    std::optional<std::string> failureMessage;

    bool operator==(const ScanStatus&) const = default;

    static ScanStatus make(const ScanState& state, std::optional<Date> lastScan, Date now,
                           const TextLocale& locale);
    // "Korvane hasn't finished a scan yet." or "Last scan finished <date>."
    static std::string lastScanLine(std::optional<Date> lastScan, const TextLocale& locale);
    // "just now" under 60 seconds (and for dates after `now`), else the
    // locale's abbreviated numeric relative text ("5 min. ago").
    static std::string relativeTime(Date date, Date now, const TextLocale& locale);
    // The five titles whose widest sets the cluster's minimum width.
    static std::array<std::string, 5> widthSamples(Date now, const TextLocale& locale);
};

// The scanning title's percentage: the fraction × 100 rounded half away from
// zero, at least 0. None for a fraction that is not finite or too large to
// count, which then shows like a scan without progress.
std::optional<std::int64_t> scanPercent(double fraction);

} // namespace korvane::app
