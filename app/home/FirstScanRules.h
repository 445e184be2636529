#pragma once

// The rules of the first-scan page: the goals a user may pick before the
// first scan, the short list of places measured last, the progress line, and
// what the page shows for each scan state. Plain values and functions.

#include "model/Navigation.h"
#include "model/ScanState.h"
#include "records/ScanProgress.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::app {

inline constexpr std::array<FirstScanGoal, 3> allFirstScanGoals{
    FirstScanGoal::freeUpSpace, FirstScanGoal::findWhatsUsingSpace, FirstScanGoal::trackGrowth};

std::string_view rawValue(FirstScanGoal goal);
// Exactly the three raw values give a goal.
std::optional<FirstScanGoal> firstScanGoal(std::string_view raw);
std::string title(FirstScanGoal goal);
std::string explanation(FirstScanGoal goal);
std::string symbolName(FirstScanGoal goal);
// "overview.goal." and the raw value.
std::string cardIdentifier(FirstScanGoal goal);

// The place measured last and up to three before it, newest first, without
// repeats, with the counts of the last progress seen.
struct FirstScanSteps {
    std::optional<std::string> latest;
    std::vector<std::string> earlier;
    long long completed = 0;
    long long total = 0;

    // A scan with progress records its label (not before the first place is
    // done; a count going back or a new total starts the list afresh); any
    // other state empties the list.
    void update(const ScanState& state);

    bool operator==(const FirstScanSteps&) const = default;
};

// The share of the first-scan ring drawn for a scan's fraction done: the
// fraction limited to 0…1, and 0 for a value that is not a finite number.
double firstScanRingFraction(double fraction);
// How long the ring takes to follow a new fraction: 180 ms, none when motion
// is reduced.
int firstScanRingDuration(bool reduceMotion);

// "Checked %lld of %lld places", or "Getting ready…" without progress.
std::string progressLine(const std::optional<ScanProgress>& progress);

// What the first-scan page shows and remembers between scan states.
struct FirstScanPage {
    struct Scanning {
        std::optional<ScanProgress> progress;
        bool operator==(const Scanning&) const = default;
    };
    FirstScanSteps steps;
    std::optional<Scanning> lastShown; // none: the welcome content

    // Follows a new scan state; a model that has a scan and is not scanning
    // changes nothing, so the page keeps its progress while it fades out.
    void observe(const ScanState& state, bool hasAnyScan);
    // The progress view's progress, or none for the welcome content.
    std::optional<Scanning> content(const ScanState& state, bool hasAnyScan) const;

    bool operator==(const FirstScanPage&) const = default;
};

// Home shows the first-scan page while nothing is stored and no scan has
// finished in this run.
bool showsFirstScan(bool hasStoredSnapshots, bool hasLatestScan);
// How long the first-scan page and Home cross-fade: 220 ms, none when motion
// is reduced.
int homeCrossFadeDuration(bool reduceMotion);

} // namespace korvane::app
