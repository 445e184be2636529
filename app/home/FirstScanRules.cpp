#include "home/FirstScanRules.h"

#include "support/EnumText.h"
#include "support/Localized.h"

#include <algorithm>
#include <cmath>

namespace korvane::app {

std::string_view rawValue(FirstScanGoal goal)
{
    switch (goal) {
    case FirstScanGoal::freeUpSpace:
        return "freeUpSpace";
    case FirstScanGoal::findWhatsUsingSpace:
        return "findWhatsUsingSpace";
    case FirstScanGoal::trackGrowth:
        return "trackGrowth";
    }
    return {};
}

std::optional<FirstScanGoal> firstScanGoal(std::string_view raw)
{
    for (FirstScanGoal goal : allFirstScanGoals)
        if (rawValue(goal) == raw)
            return goal;
    return std::nullopt;
}

std::string title(FirstScanGoal goal)
{
    constexpr std::string_view comment = "First run: a choice of what to do first";
    switch (goal) {
    case FirstScanGoal::freeUpSpace:
        return localized("Free up space now", comment);
    case FirstScanGoal::findWhatsUsingSpace:
        return localized("Find what's taking up space", comment);
    case FirstScanGoal::trackGrowth:
        break;
    }
    return localized("Track unexplained growth", comment);
}

std::string explanation(FirstScanGoal goal)
{
    constexpr std::string_view comment = "First run: what a choice opens";
    switch (goal) {
    case FirstScanGoal::freeUpSpace:
        return localized("Opens Clean Up: what's safe to remove, reviewed before anything moves.",
                         comment);
    case FirstScanGoal::findWhatsUsingSpace:
        return localized("Opens the storage map, folder by folder.", comment);
    case FirstScanGoal::trackGrowth:
        break;
    }
    return localized("This scan is the starting point; later scans show what grew.", comment);
}

std::string symbolName(FirstScanGoal goal)
{
    switch (goal) {
    case FirstScanGoal::freeUpSpace:
        return "sparkles";
    case FirstScanGoal::findWhatsUsingSpace:
        return "square.grid.2x2";
    case FirstScanGoal::trackGrowth:
        break;
    }
    return "arrow.up.right";
}

std::string cardIdentifier(FirstScanGoal goal)
{
    return "overview.goal." + std::string(rawValue(goal));
}

void FirstScanSteps::update(const ScanState& state)
{
    if (!state.isScanning() || !state.progress) {
        *this = {};
        return;
    }
    const ScanProgress& progress = *state.progress;
    if (progress.completedRules < completed || progress.totalRules != total) {
        latest.reset();
        earlier.clear();
    }
    completed = progress.completedRules;
    total = progress.totalRules;
    if (progress.completedRules <= 0)
        return;
    if (latest)
        earlier.insert(earlier.begin(), *latest);
    std::erase(earlier, progress.currentLabel);
    if (earlier.size() > 3)
        earlier.resize(3);
    latest = progress.currentLabel;
}

double firstScanRingFraction(double fraction)
{
    // Clamping first would turn +∞ into a full ring.
    if (!std::isfinite(fraction))
        return 0;
    return std::clamp(fraction, 0.0, 1.0);
}

int firstScanRingDuration(bool reduceMotion)
{
    return reduceMotion ? 0 : 180;
}

std::string progressLine(const std::optional<ScanProgress>& progress)
{
    if (!progress)
        return localized("Getting ready…", "First run: before the scan's first report");
    return localizedPlural("Checked %2$lld of %1$lld place", "Checked %2$lld of %1$lld places",
                           static_cast<std::int64_t>(progress->totalRules),
                           "First run: the scan's progress",
                           {static_cast<std::int64_t>(progress->completedRules)});
}

void FirstScanPage::observe(const ScanState& state, bool hasAnyScan)
{
    if (hasAnyScan && !state.isScanning())
        return;
    steps.update(state);
    if (state.isScanning())
        lastShown = Scanning{state.progress};
    else
        lastShown.reset();
}

std::optional<FirstScanPage::Scanning> FirstScanPage::content(const ScanState& state,
                                                             bool hasAnyScan) const
{
    if (state.isScanning())
        return Scanning{state.progress};
    if (!hasAnyScan)
        return std::nullopt;
    return lastShown;
}

bool showsFirstScan(bool hasStoredSnapshots, bool hasLatestScan)
{
    return !hasStoredSnapshots && !hasLatestScan;
}

int homeCrossFadeDuration(bool reduceMotion)
{
    return reduceMotion ? 0 : 220;
}

} // namespace korvane::app
